// run_point.cc: the engine's kept state of a run at a point of its files.
#include "host/site/run_point.h"

#include <glib/gstdio.h>

#include "host/matches/match_files.h"

namespace brindle {

// Has the engine save its state partway through one run so that a later run can start there. The
// three engine functions are taken together or not at all, so a non-null keep_ vouches for the
// other two. plan() must succeed before ask() has any effect, and resume() calls its function
// unchecked, so it belongs after kept() has returned true.
RunPoint::RunPoint(GModule *tallier) {
  gpointer keep = nullptr, kept = nullptr, resume = nullptr;
  if (tallier != nullptr && g_module_symbol(tallier, "keep_run_state", &keep) &&
      g_module_symbol(tallier, "was_run_state_kept", &kept) &&
      g_module_symbol(tallier, "resume_run_state", &resume)) {
    keep_ = reinterpret_cast<KeepRunStateFn>(keep);
    was_kept_ = reinterpret_cast<WasRunStateKeptFn>(kept);
    resume_ = reinterpret_cast<ResumeRunStateFn>(resume);
  }
}

RunPoint::~RunPoint() {
  if (!state_path_.empty()) g_remove(state_path_.c_str());
}

bool RunPoint::plan(const std::vector<LogFile> &files, const std::vector<LogFile> &before,
                    const std::string &folder, const std::string &state_path) {
  // A strictly shorter `before` also keeps files[i] in range in the loop below.
  if (keep_ == nullptr || before.empty() || before.size() >= files.size()) return false;
  for (size_t i = 0; i < before.size(); i++) {
    if (before[i].folder != files[i].folder || before[i].name != files[i].name) return false;
  }
  MatchSource last;
  last.folder = folder.empty() ? before.back().folder : folder;
  last.name = before.back().name;
  engine_path_ = engine_path(last);
  state_path_ = state_path;
  before_ = before;
  return true;
}

void RunPoint::ask() {
  // An empty path means nothing was planned; asked_ makes a second call do nothing.
  if (state_path_.empty() || asked_) return;
  asked_ = true;
  keep_(state_path_.c_str(), engine_path_.c_str());
}

void RunPoint::withdraw() {
  if (keep_ != nullptr) keep_(nullptr, nullptr);
}

// asked_ is tested first: it is set only after a successful plan, when was_kept_ is known to be
// non-null.
bool RunPoint::kept() const { return asked_ && was_kept_() == 1; }

bool RunPoint::resume(HostConfig *config, std::string *error) {
  gchar *reason = nullptr;
  bool resumed = resume_(config, state_path_.c_str(), &reason) == 1;
  if (!resumed) *error = reason != nullptr ? reason : "";
  g_free(reason);
  return resumed;
}

}  // namespace brindle
