// run_point.h: a run as it stood at a point of its files, made in the pass
// of the whole run. The rank movement compares the all-time board with
// the board of the files up to some days ago, which are nearly all of the
// history; instead of a second run over them, the all-time run has the
// engine keep its state right after the last of those files, and a run
// resumed from that state over no file gives their tree.
#ifndef BRINDLE_HOST_SITE_RUN_POINT_H
#define BRINDLE_HOST_SITE_RUN_POINT_H

#include <gmodule.h>

#include <string>
#include <vector>

#include "host/listing/file_list.h"
#include "plugin_api.h"

namespace brindle {

class RunPoint {
 public:
  // Uses the extension of the engine `tallier` when it has it.
  explicit RunPoint(GModule *tallier);
  ~RunPoint();  // removes the state file
  RunPoint(const RunPoint &) = delete;
  RunPoint &operator=(const RunPoint &) = delete;

  // Plans to keep the point `before` of a run over `files` in
  // `state_path`, when it can be kept: the engine has the extension, and
  // `before` is a part of `files` at their start, neither empty nor all of
  // them. `files` must be what the run reads, in its order, and `folder`
  // where the run finds the last of `before` (empty: its own folder).
  bool plan(const std::vector<LogFile> &files, const std::vector<LogFile> &before,
            const std::string &folder, const std::string &state_path);
  // Just before the engine runs (after anything forked): asks the engine's
  // next run to keep its state at the planned point, once.
  void ask();
  // Nothing asked any more (the run was not made).
  void withdraw();
  // After that run: whether the state was kept. Then resume() has the
  // engine's next run start from it; false (with *error) when it cannot.
  bool kept() const;
  bool resume(HostConfig *config, std::string *error);
  // The planned point's files; empty when none was planned.
  const std::vector<LogFile> &before() const { return before_; }

 private:
  KeepRunStateFn keep_ = nullptr;
  WasRunStateKeptFn was_kept_ = nullptr;
  ResumeRunStateFn resume_ = nullptr;
  std::string state_path_;
  std::string engine_path_;  // of the last file of before_
  std::vector<LogFile> before_;
  bool asked_ = false;
};

}  // namespace brindle

#endif
