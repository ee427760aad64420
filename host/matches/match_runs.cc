// match_runs.cc: the matches of a folder, each from a fresh process.
#include "host/matches/match_runs.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/matches/match_watch.h"
#include "host/observe/log_dialect.h"
#include "host/session/duplicate_logs.h"
#include "host/session/session.h"
#include "host/platform/error_stream.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

constexpr size_t kMostWorkers = 4;
// The key line that starts every result file.
constexpr char kKeyMark[] = "key ";

std::string sha256(const std::string &text) {
  gchar *sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                           reinterpret_cast<const guchar *>(text.data()),
                                           text.size());
  std::string hex = sum;
  g_free(sum);
  return hex;
}

std::string file_stamp(const std::string &path) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0) return "missing";
  return format_text("%lld %lld.%09ld", static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
}

// What identifies one result: the file and the configuration.
std::string result_key(const std::string &configuration, const MatchSource &source,
                       bool accepted) {
  std::string key = configuration;
  key += '\0';
  key += match_key(source);
  key += '\0';
  key += format_text("%llu %lld %d", static_cast<unsigned long long>(source.size),
                     static_cast<long long>(source.mtime), accepted ? 1 : 0);
  return sha256(key);
}

bool read_whole(const std::string &path, std::string *bytes) {
  gchar *text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return false;
  bytes->assign(text, length);
  g_free(text);
  return true;
}

// Writes beside `path` and renames, so a reader never meets half a result.
bool write_whole(const std::string &path, const std::string &bytes) {
  return g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                             nullptr) != FALSE;
}

// The result's bytes: the key line, then the match.
std::string result_bytes(const std::string &key, const Match &match) {
  return kKeyMark + key + "\n" + write_match(match);
}

bool parse_result(const std::string &bytes, const std::string &key, Match *match) {
  std::string head = kKeyMark + key + "\n";
  if (bytes.compare(0, head.size(), head) != 0) return false;
  return read_match(bytes.substr(head.size()), match);
}

// Whether the run reads the file: its first line as the engine reads it,
// given to the parser's acceptance test as the run gives it.
bool first_line_accepted(const Session &session, const MatchSource &source) {
  gpointer symbol = nullptr;
  if (!g_module_symbol(session.modules.logscan, "is_valid_log", &symbol)) return true;
  auto is_valid_log = reinterpret_cast<IsValidLogFn>(symbol);
  gchar *path = g_build_filename(source.folder.c_str(), source.name.c_str(), nullptr);
  FILE *file = std::fopen(path, "r");
  g_free(path);
  if (file == nullptr) return true;  // the run reports it; the match says so
  char line[512];
  bool got = std::fgets(line, sizeof line, file) != nullptr;
  // As the run judges it: with accept_partial_logs, by the first line
  // after the comments, given as a start line of its time.
  bool partial = session.settings.accept_partial_logs;
  while (got && partial && without_byte_order_mark(line)[0] == '#') {
    got = std::fgets(line, sizeof line, file) != nullptr;
  }
  std::string start;
  bool accepted = got && is_valid_log(first_line_as_read(line, partial, &start),
                                      const_cast<HostConfig *>(&session.config)) != 0;
  std::fclose(file);
  return accepted;
}

// Which of `sources` the run reads, asked in a process of its own: the
// parser keeps what it last converted, and this process's runs (the
// all-time run, and the matches forked from it) start from the parser as
// it was loaded. Every file counts as read when the answer cannot be had;
// the match's own run then decides.
std::vector<bool> accepted_files(const Session &session, const std::vector<MatchSource> &sources) {
  std::vector<bool> accepted(sources.size(), true);
  int ends[2];
  if (sources.empty() || pipe(ends) != 0) return accepted;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string verdicts;
    for (const MatchSource &source : sources) {
      verdicts += first_line_accepted(session, source) ? '1' : '0';
    }
    bool sent = write(ends[1], verdicts.data(), verdicts.size()) ==
                static_cast<ssize_t>(verdicts.size());
    _exit(sent ? 0 : 1);
  }
  close(ends[1]);
  std::string verdicts;
  char buffer[4096];
  ssize_t got = 0;
  while (child > 0 && (got = read(ends[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    verdicts.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  bool done = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0 && verdicts.size() == sources.size();
  if (done) {
    for (size_t i = 0; i < sources.size(); i++) accepted[i] = verdicts[i] == '1';
  }
  return accepted;
}

// In a process of its own: the run over the one file, written as a result.
[[noreturn]] void run_one(Session *session, const Engine &engine, const MatchSource &source,
                          const std::string &key, const std::string &entry, bool with_json) {
  session->file_list = file_list_of({{source.folder, source.name}});
  session->options.progress = ProgressMode::kOff;
  MatchWatch watch(session->config.identity_mode);
  session->observers.subscribe(&watch);
  std::unique_ptr<ExtraFigures> extras = watch_extra_figures(session);
  GameStats *stats = run_engine(session, engine);
  if (stats == nullptr) _exit(1);
  if (extras != nullptr) extras->finish();
  Match match = match_of_tree(source.name, stats, &session->config, watch.sight(), with_json,
                              extras.get());
  _exit(write_whole(entry, result_bytes(key, match)) ? 0 : 1);
}

}  // namespace

std::string match_configuration(const Session &session) {
  const Settings &s = session.settings;
  std::string text = "brindle matches 1\n";
  text += format_text("identity_mode %d\nmin_rate_seconds %u\nmax_log_age_months %u\n",
                      s.identity_mode, s.min_rate_seconds, s.max_log_age_months);
  text += format_text("weapon_awards %d\nplatform_ids %d\n", s.weapon_awards_enabled ? 1 : 0,
                      s.platform_ids ? 1 : 0);
  for (const auto &name : s.banned_names) text += "banned_name " + name + '\0' + "\n";
  for (const auto &id : s.banned_ids) text += "banned_id " + id + '\0' + "\n";
  for (const auto &weight : s.weapon_weights) {
    text += "weight " + weight.first + '\0' + format_text(" %.17g\n", weight.second);
  }
  for (const auto &weapon : s.award_weapons) text += "award " + weapon + '\0' + "\n";
  // The dialect changes what a match counts; a configuration without it
  // reads as it always did.
  if (s.log_dialect != "none" || s.accept_partial_logs) {
    text += "log_dialect " + s.log_dialect + format_text("\npartial_logs %d\n",
                                                         s.accept_partial_logs ? 1 : 0);
    text += format_text("damage_rating_scale %.17g\n", s.damage_rating_scale);
    for (const auto *list : {&s.dialect_score_a, &s.dialect_score_b, &s.dialect_penalty}) {
      text += "actions";
      for (const auto &action : *list) text += " " + action + '\0';
      text += "\n";
    }
  }
  const Modules &m = session.modules;
  for (GModule *module : {m.logscan, m.tallier, m.ranker}) {
    text += std::string("plugin ") + (module != nullptr ? g_module_name(module) : "none") + " " +
            (module != nullptr ? file_stamp(g_module_name(module)) : "") + "\n";
  }
  // The host's own code writes the match: the program file counts too.
  text += "program " + file_stamp("/proc/self/exe") + "\n";
  gchar *observer = g_module_build_path(session.plugin_folder.c_str(), "parse_observer");
  text += std::string("plugin parse_observer ") + file_stamp(observer) + "\n";
  g_free(observer);
  return text;
}

MatchRuns::~MatchRuns() {
  for (pid_t worker : workers_) {
    int status = 0;
    waitpid(worker, &status, 0);
  }
}

bool MatchRuns::start(Session *session, const Engine &engine,
                      const std::vector<MatchSource> &sources, const std::string &results_dir,
                      const std::string &reuse_dir, bool with_json, std::string *error) {
  sources_ = sources;
  entries_.clear();
  accepted_.clear();
  ran_ = reused_ = 0;
  std::string configuration = match_configuration(*session);
  // A result without the players' JSON serves no one who asks for it.
  configuration += with_json ? "player_json 1\n" : "player_json 0\n";
  std::vector<size_t> to_run;
  std::vector<std::string> keys;
  accepted_ = accepted_files(*session, sources);
  for (size_t i = 0; i < sources.size(); i++) {
    const MatchSource &source = sources[i];
    bool accepted = accepted_[i];
    std::string key = result_key(configuration, source, accepted);
    keys.push_back(key);
    // No log text names a file: the result is named by the hash of its key.
    std::string file = sha256(match_key(source)) + ".match";
    entries_.push_back(results_dir + G_DIR_SEPARATOR_S + file);
    if (!accepted) continue;
    std::string old_bytes;
    Match reused;
    if (!reuse_dir.empty()) {
      std::string old_path = reuse_dir + G_DIR_SEPARATOR_S + file;
      bool found = read_whole(old_path, &old_bytes) && parse_result(old_bytes, key, &reused);
      // Linked where the file system can: a result with its players' JSON
      // is tens of megabytes.
      if (found && (link(old_path.c_str(), entries_.back().c_str()) == 0 ||
                    write_whole(entries_.back(), old_bytes))) {
        reused_++;
        continue;
      }
    }
    to_run.push_back(i);
  }
  ran_ = to_run.size();
  if (to_run.empty()) return true;
  size_t count = std::min(kMostWorkers, to_run.size());
  std::fflush(nullptr);
  for (size_t w = 0; w < count; w++) {
    pid_t pid = fork();
    if (pid < 0) {
      *error = std::string("cannot start a process for the matches: ") + g_strerror(errno);
      return false;
    }
    if (pid > 0) {
      workers_.push_back(pid);
      continue;
    }
    // A worker: the engine's messages are the all-time run's to print.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    bool failed = false;
    for (size_t j = w; j < to_run.size(); j += count) {
      size_t i = to_run[j];
      pid_t run = fork();
      if (run == 0) run_one(session, engine, sources[i], keys[i], entries_[i], with_json);
      int status = 0;
      if (run < 0 || waitpid(run, &status, 0) != run || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        failed = true;
      }
    }
    _exit(failed ? 1 : 0);
  }
  return true;
}

bool MatchRuns::finish(std::vector<Match> *matches, std::string *error) {
  bool ok = true;
  for (pid_t worker : workers_) {
    int status = 0;
    if (waitpid(worker, &status, 0) != worker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
    }
  }
  workers_.clear();
  matches->clear();
  for (size_t i = 0; i < sources_.size(); i++) {
    if (!accepted_[i]) continue;
    std::string bytes;
    Match match;
    bool read = read_whole(entries_[i], &bytes);
    size_t line_end = read ? bytes.find('\n') : std::string::npos;
    // The key's line dropped in place: a result with its players' JSON is
    // tens of megabytes, not to be copied.
    if (line_end != std::string::npos) bytes.erase(0, line_end + 1);
    if (!read || line_end == std::string::npos || !read_match(bytes, &match)) {
      std::string name = match_key(sources_[i]);
      *error = "the match of \"" + terminal_safe(name.data(), name.size()) +
               "\" could not be built";
      return false;
    }
    match.folder = sources_[i].folder;
    match.server = sources_[i].server;
    if (match.accepted) matches->push_back(std::move(match));
  }
  if (!ok) {
    *error = "a process building the matches failed";
    return false;
  }
  return true;
}

bool build_matches(Session *session, const Engine &engine, MatchRuns *runs,
                   const std::vector<MatchSource> &sources, const std::string &results_dir,
                   const std::string &reuse_dir, const std::function<void()> &watch,
                   const MatchSkills *skills, bool keep_json, std::vector<Match> *matches,
                   GameStats **stats) {
  std::string error;
  if (!runs->start(session, engine, sources, results_dir, reuse_dir, keep_json, &error)) {
    report_error("%s", error.c_str());
    return false;
  }
  watch();
  *stats = run_engine(session, engine);
  bool built = runs->finish(matches, &error);
  if (*stats == nullptr) return false;
  if (!built) {
    engine.release(&session->config, *stats);
    report_error("%s", error.c_str());
    return false;
  }
  for (size_t i = 0, m = 0; i < sources.size() && m < matches->size(); i++) {
    const Match &match = (*matches)[m];
    if (sources[i].folder != match.folder || sources[i].name != match.file) continue;
    skills->fill(engine_path(sources[i]), &(*matches)[m]);
    m++;
  }
  return true;
}

std::vector<MatchSource> without_copied_sources(Session *session,
                                                const std::vector<MatchSource> &sources) {
  if (!session->settings.skip_duplicate_logs) return sources;
  const LogGroups &groups = duplicate_logs(session);
  std::vector<MatchSource> kept;
  for (const MatchSource &source : sources) {
    if (!is_copy(groups, source.folder, source.name)) kept.push_back(source);
  }
  return kept;
}

}  // namespace brindle
