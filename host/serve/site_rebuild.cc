// site_rebuild.cc: watching the folders and building the site in a child.
#include "host/serve/site_rebuild.h"

#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>

namespace brindle {

namespace {

// Decides when the site is out of date and builds it in a child process, one at a time.
// FolderWatch::look turns the folders into a text fingerprint, and tick starts a child when that
// text differs from the last build's or a build was asked for. The child's end arrives on the main
// loop, where child_ended stores the fingerprint, releases the child and reports the outcome. A
// non-null child_ means a build is running. The callback holds a bare pointer to the SiteRebuild,
// so the destructor waits for it.
void on_child_exit(GObject *, GAsyncResult *result, gpointer data) {
  SiteRebuild *rebuild = static_cast<SiteRebuild *>(data);
  (void)result;
  rebuild->child_ended(true);
}

}  // namespace

std::string FolderWatch::look(const std::vector<std::string> &folders,
                              const std::set<std::string> &open_files,
                              const std::set<std::string> &finished, int64_t settle_us,
                              int64_t now_us, int64_t wall_us) {
  std::map<std::string, Seen> now_seen;
  std::vector<std::string> lines;
  for (const std::string &folder : folders) {
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (dir == nullptr) {
      lines.push_back("missing " + folder);
      continue;
    }
    while (const gchar *name = g_dir_read_name(dir)) {
      if (name[0] == '.') continue;
      std::string path = folder + "/" + name;
      struct stat info;
      if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      Seen seen;
      seen.size = static_cast<uint64_t>(info.st_size);
      seen.mtime = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      // First seen: unchanged since its modification time, as far as we
      // can tell.
      int64_t age_us = wall_us - seen.mtime / 1000;
      // A file last written 90 s before the first look has already stood for 90 s, so a 60 s
      // settle time is met at once. A modification time in the future counts as age 0.
      seen.since_us = now_us - (age_us > 0 ? age_us : 0);
      auto before = seen_.find(path);
      if (before != seen_.end()) {
        bool same = before->second.size == seen.size && before->second.mtime == seen.mtime;
        seen.since_us = same ? before->second.since_us : now_us;
      }
      now_seen[path] = seen;
      // `finished` is tested first, so a path in both sets counts as finished.
      bool done = finished.count(path) > 0 ||
                  (open_files.count(path) == 0 && now_us - seen.since_us >= settle_us);
      if (done) {
        lines.push_back(path + " " + std::to_string(seen.size) + " " + std::to_string(seen.mtime));
      } else {
        lines.push_back(path + " open");
      }
    }
    g_dir_close(dir);
  }
  seen_.swap(now_seen);
  // Directory order is not fixed; sorting makes the same files give the same text.
  std::sort(lines.begin(), lines.end());
  std::string fingerprint;
  for (const std::string &line : lines) fingerprint += line + "\n";
  return fingerprint;
}

SiteRebuild::~SiteRebuild() { wait(); }

void SiteRebuild::tick(const std::string &fingerprint, int64_t least_us, int64_t now_us) {
  if (child_ != nullptr) return;
  // Files still being written show as open: only a finished file, a new
  // one or one gone asks for a build.
  bool changed = !built_once_ || fingerprint != built_;
  if (!(asked_ || changed)) return;
  if (built_once_ && !asked_ && now_us - last_start_us_ < least_us) return;
  std::vector<std::string> argv = command_();
  std::vector<const gchar *> args;
  // The pointers borrow from argv, which must stay unchanged until the spawn.
  for (const std::string &arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GSubprocessLauncher *launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  // The build is no service of its own.
  g_subprocess_launcher_unsetenv(launcher, "NOTIFY_SOCKET");
  g_subprocess_launcher_unsetenv(launcher, "WATCHDOG_USEC");
  g_subprocess_launcher_unsetenv(launcher, "WATCHDOG_PID");
  GError *failure = nullptr;
  child_ = g_subprocess_launcher_spawnv(launcher, args.data(), &failure);
  g_object_unref(launcher);
  asked_ = false;
  built_once_ = true;
  last_start_us_ = now_us;
  started_us_ = g_get_monotonic_time();
  // Taken at the start, so files that finish during the build differ from it and lead to another
  // one.
  building_ = fingerprint;
  if (child_ == nullptr) {
    g_error_free(failure);
    child_ended(false);
    return;
  }
  g_subprocess_wait_async(child_, nullptr, on_child_exit, this);
}

void SiteRebuild::child_ended(bool spawned_ok) {
  RebuildOutcome outcome;
  outcome.seconds = static_cast<double>(g_get_monotonic_time() - started_us_) / 1e6;
  if (spawned_ok && child_ != nullptr) {
    outcome.ok = g_subprocess_get_if_exited(child_) && g_subprocess_get_exit_status(child_) == 0;
    // A child killed by signal 9 reports 137, as a shell would.
    outcome.exit_status = g_subprocess_get_if_exited(child_)
                              ? g_subprocess_get_exit_status(child_)
                              : 128 + g_subprocess_get_term_sig(child_);
  } else {
    outcome.exit_status = -1;
  }
  if (child_ != nullptr) g_object_unref(child_);
  // Cleared before done_ runs, so running() is already false there; this also ends the loop in
  // wait().
  child_ = nullptr;
  // A failed build is not tried again until the files change.
  built_ = building_;
  if (done_) done_(outcome);
}

void SiteRebuild::wait() {
  if (child_ == nullptr) return;
  g_subprocess_wait(child_, nullptr, nullptr);
  // The async wait's callback still comes; run it now.
  while (child_ != nullptr) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace brindle
