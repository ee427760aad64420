// site_rebuild.h: keeps the site current. The folders are looked at every
// second; a log file counts as finished when the collector says so, or,
// when nothing of ours writes it, once it has not changed for the settle
// time. When the finished files differ from those of the last build, a
// build runs in a child process (the program's own `site` command, which
// swaps the folder whole), at the earliest the least time after the start
// of the one before. A failed build leaves the old site standing.
#ifndef BRINDLE_HOST_SERVE_SITE_REBUILD_H
#define BRINDLE_HOST_SERVE_SITE_REBUILD_H

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

typedef struct _GSubprocess GSubprocess;

namespace brindle {

// The finished files of some folders, and what they looked like.
class FolderWatch {
 public:
  // Looks at every regular file (not named with a leading dot) of
  // `folders` at `now_us` (monotonic). A file in `open_files` is never
  // finished, one in `finished` always is, any other once its size and
  // modification time have stood for `settle_us`. Returns the finished
  // files' fingerprint: their paths, sizes and times.
  std::string look(const std::vector<std::string> &folders,
                   const std::set<std::string> &open_files,
                   const std::set<std::string> &finished, int64_t settle_us, int64_t now_us,
                   int64_t wall_us);

 private:
  struct Seen {
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t since_us = 0;  // when it last changed
  };
  std::map<std::string, Seen> seen_;
};

struct RebuildOutcome {
  bool ok = false;
  double seconds = 0;
  int exit_status = 0;
};

class SiteRebuild {
 public:
  // `command` gives the argv of a build as it is to run now.
  SiteRebuild(std::function<std::vector<std::string>()> command,
              std::function<void(const RebuildOutcome &)> done)
      : command_(std::move(command)), done_(std::move(done)) {}
  ~SiteRebuild();
  SiteRebuild(const SiteRebuild &) = delete;
  SiteRebuild &operator=(const SiteRebuild &) = delete;

  // The state of the files is `fingerprint` at `now_us` (monotonic): a
  // build starts when it differs from the last build's (or a build was
  // asked for) and `least_us` has passed since the last start.
  void tick(const std::string &fingerprint, int64_t least_us, int64_t now_us);
  // The next tick builds, whatever the files and however soon after the
  // last build (a reloaded configuration).
  void ask() { asked_ = true; }
  bool running() const { return child_ != nullptr; }
  // Waits for a running build to end.
  void wait();

  // For the child's callback.
  void child_ended(bool spawned_ok);

 private:
  std::function<std::vector<std::string>()> command_;
  std::function<void(const RebuildOutcome &)> done_;
  GSubprocess *child_ = nullptr;
  bool asked_ = true;  // the first tick builds
  bool built_once_ = false;
  std::string built_;     // the fingerprint of the last build
  std::string building_;
  int64_t last_start_us_ = 0;
  int64_t started_us_ = 0;
};

}  // namespace brindle

#endif
