// match_runs.h: building every match of a folder. Each match is a run of
// the engine over that one file, served by the host's listing (a file list
// of one), in a process of its own forked from one that has loaded the
// plug-ins and never run them: the engine keeps some state from one run to
// the next in a process (the last converted time, the player slots), and a
// fresh process starts with none of it, so every match is exactly a fresh
// single-file run. Up to four worker processes build the matches while the
// calling process makes the all-time run.
//
// A match already built for the same file (name, size, modification time)
// under the same configuration can be reused from a folder of earlier
// results (the site's cache): it is exactly what a new run would give.
#ifndef BRINDLE_HOST_MATCHES_MATCH_RUNS_H
#define BRINDLE_HOST_MATCHES_MATCH_RUNS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "host/matches/match.h"
#include "host/matches/match_files.h"
#include "host/matches/match_watch.h"
#include "host/session/session.h"

namespace brindle {

class MatchRuns {
 public:
  MatchRuns() = default;
  ~MatchRuns();  // waits for workers still running
  MatchRuns(const MatchRuns &) = delete;
  MatchRuns &operator=(const MatchRuns &) = delete;

  // Starts building the matches of `sources` (list_match_sources). Must be
  // called before the session runs the engine or subscribes anything, and
  // with nothing else forked. Each result is written into `results_dir`
  // (which must exist); a result in `reuse_dir` (may be empty) whose file
  // and configuration are unchanged is copied instead of run. Without
  // `with_json` the players' JSON texts are not made (the site shows none
  // of them, and they are most of a match's size). Returns false with
  // *error when a worker cannot be started.
  bool start(Session *session, const Engine &engine, const std::vector<MatchSource> &sources,
             const std::string &results_dir, const std::string &reuse_dir, bool with_json,
             std::string *error);

  // Waits for the workers and reads every match, in the order of
  // `sources`; the files the run does not read (rejected first line) are
  // left out. Returns false with *error when a match could not be built.
  bool finish(std::vector<Match> *matches, std::string *error);

  // How many matches were run, and how many reused, by the last start().
  size_t ran() const { return ran_; }
  size_t reused() const { return reused_; }

 private:
  std::vector<MatchSource> sources_;
  std::vector<std::string> entries_;  // result file of each source
  std::vector<bool> accepted_;
  std::vector<pid_t> workers_;
  size_t ran_ = 0, reused_ = 0;
};

// The matches of `sources` and the all-time run: starts `runs`, then calls
// `watch`, which subscribes the caller's watchers of the all-time run (one
// of them feeding `skills`), runs the engine, waits for the matches and
// fills in each player's rating around its match from `skills` (the
// players' JSON texts made as `keep_json` says, see MatchRuns::start). Returns
// false after reporting on standard error; on success the caller owns
// *stats.
bool build_matches(Session *session, const Engine &engine, MatchRuns *runs,
                   const std::vector<MatchSource> &sources, const std::string &results_dir,
                   const std::string &reuse_dir, const std::function<void()> &watch,
                   const MatchSkills *skills, bool keep_json, std::vector<Match> *matches,
                   GameStats **stats);

// The configuration a match depends on, as text: the settings the
// plug-ins read and the host applies, and the plug-in files themselves.
std::string match_configuration(const Session &session);

// `sources` without the copies the session's run leaves out when
// skip_duplicate_logs is on; `sources` as they are otherwise.
std::vector<MatchSource> without_copied_sources(Session *session,
                                                const std::vector<MatchSource> &sources);

}  // namespace brindle

#endif
