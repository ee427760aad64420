// check_run.cc: the watched run, and which file each thing it did belongs to.
//
// The engine lists the directory, then opens its names one after another in
// the order of the list it releases at the end. For each file it either
// cannot open it (and says so on the error stream, with the path), or finds
// no first line (an empty file; a directory, which opens but does not read),
// or hands the first line to is_valid_log, and when that accepts, every
// piece of the file to parse_line. So the run is a series of segments, one
// per file that had a first line or could not be opened, and the files
// without one leave no trace. After the run each file is opened once more
// the same way to see whether it has a first line; a segment goes to the
// next file whose first line is the one the run judged.
#include "host/check/check_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "host/check/file_counter.h"
#include "host/observe/observers.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"

namespace brindle {

namespace {

const char kCantOpen[] = "Can't open file \"";

struct Segment {
  bool cant_open = false;
  std::string path;        // cant_open: the path the engine named
  std::string first_line;  // otherwise: the line is_valid_log judged
  bool accepted = false;
  FileCheck counts;  // accepted: what its lines were
};

// Turns the run's calls into segments.
class RunRecorder : public ParseSubscriber {
 public:
  explicit RunRecorder(const LogDialect *dialect) : dialect_(dialect) {}
  void after_is_valid_log(const gchar *line, int result) override {
    close_segment();
    segments_.emplace_back();
    segments_.back().first_line = line;
    segments_.back().accepted = result != 0;
    counting_ = result != 0;
  }
  void after_parse_line(const gchar *line, ParsedEvent *event, int result) override {
    if (!counting_) return;
    counter_.line(line, event, result);
    // The modules run the dialect before any subscriber hears of the line.
    if (dialect_ != nullptr && dialect_->options().source) {
      if (dialect_->last_rule() != DialectRule::kNone) {
        counter_.dialect_rule(dialect_rule_name(dialect_->last_rule()));
      }
    } else if (looks_standard_format(line)) {
      counter_.standard_format_line();
    }
  }
  void after_parse_timestamp(const gchar *, const gint32 *out_time, int result) override {
    if (counting_ && result != 0) counter_.time(*out_time);
  }

  static void on_printerr(gpointer context, const gchar *text) {
    auto *self = static_cast<RunRecorder *>(context);
    size_t prefix = sizeof kCantOpen - 1;
    size_t length = std::strlen(text);
    if (length < prefix + 1 || std::strncmp(text, kCantOpen, prefix) != 0 ||
        text[length - 1] != '"') {
      return;
    }
    self->close_segment();
    self->segments_.emplace_back();
    self->segments_.back().cant_open = true;
    self->segments_.back().path.assign(text + prefix, length - prefix - 1);
  }

  std::vector<Segment> take() {
    close_segment();
    return std::move(segments_);
  }

 private:
  void close_segment() {
    if (counting_) counter_.finish(&segments_.back().counts);
    counting_ = false;
    counter_ = FileCounter();
  }

  const LogDialect *dialect_;
  std::vector<Segment> segments_;
  FileCounter counter_;
  bool counting_ = false;
};

// A file opened as the engine opens it (without blocking on a pipe put
// there since the listing): its first line and first bytes.
struct Probe {
  int open_error = 0;
  int read_error = 0;
  bool is_directory = false;
  bool has_first_line = false;
  std::string first_line;  // as fgets with 512 bytes reads it, up to a NUL
  std::string head;        // the first 512 bytes
};

Probe probe(const std::string &path) {
  Probe result;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.open_error = errno;
    return result;
  }
  struct stat info;
  if (::fstat(fd, &info) == 0) result.is_directory = S_ISDIR(info.st_mode);
  FILE *file = ::fdopen(fd, "r");
  if (file == nullptr) {
    result.open_error = errno;
    ::close(fd);
    return result;
  }
  char buffer[512];
  errno = 0;
  if (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    result.has_first_line = true;
    result.first_line = buffer;
    std::rewind(file);
    size_t got = std::fread(buffer, 1, sizeof buffer, file);
    result.head.assign(buffer, got);
  } else if (std::ferror(file)) {
    result.read_error = errno != 0 ? errno : EIO;
  }
  std::fclose(file);
  return result;
}

std::string path_of(const std::string &log_dir, const std::string &name) {
  bool has_separator = !log_dir.empty() && log_dir.back() == G_DIR_SEPARATOR;
  return log_dir + (has_separator ? "" : G_DIR_SEPARATOR_S) + name;
}

std::string not_a_file(const ListedEntry &entry) {
  if (entry.kind == ListedKind::kUnreachable) {
    return std::string("it cannot be reached (a link that leads nowhere?): ") +
           g_strerror(entry.stat_error);
  }
  if (S_ISFIFO(entry.mode)) return "a named pipe";
  if (S_ISSOCK(entry.mode)) return "a socket";
  if (S_ISCHR(entry.mode) || S_ISBLK(entry.mode)) return "a device";
  return "neither a file nor a directory";
}

void passed_over(const ListingRecord &record, CheckReport *report) {
  std::unordered_set<std::string> read(record.released_names.begin(),
                                       record.released_names.end());
  for (const ListedEntry &entry : record.entries) {
    PassedOver out;
    out.name = entry.name;
    bool offered = entry.kind == ListedKind::kFile || entry.kind == ListedKind::kDirectory;
    if (entry.name.compare(0, 1, ".") == 0) {
      out.reason = PassReason::kDotName;
    } else if (!offered) {
      out.reason = PassReason::kNotAFile;
      out.detail = not_a_file(entry);
    } else if (read.count(entry.name) == 0) {
      out.reason = PassReason::kNameTooLong;
      out.detail = "too long for the run's path buffer of 1024 bytes together with the "
                   "log directory";
    } else {
      continue;
    }
    report->passed_over.push_back(std::move(out));
  }
}

// A file that left no segment: the run found no first line in it.
void no_first_line(const Probe &probe, FileCheck *file) {
  if (probe.read_error != 0 || probe.open_error != 0) {
    file->reason = SkipReason::kUnreadable;
    file->detail = std::string(probe.read_error != 0 ? "cannot read it: " : "cannot open it: ") +
                   g_strerror(probe.read_error != 0 ? probe.read_error : probe.open_error);
    if (probe.is_directory) {
      file->hint = "a directory: the run reads only the files directly in the log directory";
    }
    return;
  }
  file->reason = SkipReason::kEmpty;
  file->detail = probe.has_first_line ? "it was empty when the run read it" : "it holds no line";
}

void folder_hints(const CheckInputs &inputs, CheckReport *report) {
  bool source = inputs.dialect != nullptr && inputs.dialect->options().source;
  guint64 standard = 0;
  for (const FileCheck &file : report->files) standard += file.standard_format_lines;
  if (!source && standard >= 10 && standard * 20 >= report->lines()) {
    report->hints.push_back(kDialectHint);
  }
  // A file read after one that began later: the names do not follow time
  // (a new year's files, files gathered from several places).
  const FileCheck *latest = nullptr;
  for (const FileCheck &file : report->files) {
    if (!file.accepted || !file.has_time) continue;
    if (latest != nullptr && file.first_time < latest->first_time) {
      report->hints.push_back("the files' names are not in the order of their times: " +
                              latest->name + " is read before " + file.name +
                              ", which begins earlier; " + kTimeOrderAdvice);
      break;
    }
    if (latest == nullptr || file.first_time > latest->first_time) latest = &file;
  }
}

}  // namespace

const char kTimeOrderAdvice[] =
    "file_order = time reads a folder's files in the order of their first line's time";

const char kDialectHint[] =
    "these logs are in the standard server log format: log_dialect = source counts their "
    "damage, assists and objectives";

CheckStatus run_check(const CheckInputs &inputs, CheckReport *report, std::string *error) {
  report->log_dir = inputs.log_dir;
  ListingRecord record;
  RunRecorder recorder(inputs.dialect);
  inputs.observers->subscribe(&recorder);
  host_record_listing(&record);
  GameStats *stats = nullptr;
  {
    PrinterrTap tap(&RunRecorder::on_printerr, &recorder);
    stats = inputs.run();
  }
  host_record_listing(nullptr);
  if (stats == nullptr) return CheckStatus::kNoRun;
  inputs.release(inputs.config, stats);

  passed_over(record, report);
  std::vector<Segment> segments = recorder.take();
  size_t next = 0;
  std::time_t now = std::time(nullptr);
  for (const std::string &name : record.released_names) {
    FileCheck file;
    file.name = name;
    std::string path = path_of(inputs.log_dir, name);
    Probe seen = probe(path);
    Segment *segment = next < segments.size() ? &segments[next] : nullptr;
    if (segment != nullptr && segment->cant_open && segment->path == path) {
      next++;
      file.reason = SkipReason::kUnreadable;
      file.detail = seen.open_error != 0
                        ? std::string("cannot open it: ") + g_strerror(seen.open_error)
                        : "the run could not open it";
    } else if (segment != nullptr && !segment->cant_open && seen.has_first_line &&
               segment->first_line == seen.first_line) {
      next++;
      if (segment->accepted) {
        std::string keep_name = file.name;
        file = segment->counts;
        file.name = keep_name;
        file.accepted = true;
      } else {
        bool partial = inputs.dialect != nullptr && inputs.dialect->options().partial_logs;
        FirstLineVerdict verdict = explain_first_line(inputs.parser, segment->first_line.c_str(),
                                                      partial, seen.head, inputs.config, now);
        file.reason = verdict.reason;
        file.detail = verdict.detail;
        file.hint = verdict.hint;
      }
    } else {
      no_first_line(seen, &file);
    }
    report->files.push_back(std::move(file));
  }
  if (next != segments.size()) {
    const Segment &left = segments[next];
    *error = left.cant_open ? "the run could not open \"" + left.path + "\""
                            : "the run read a first line that no file now begins with";
    *error += "; the files changed while they were checked, so run brindle check again";
    return CheckStatus::kChanged;
  }
  folder_hints(inputs, report);
  return CheckStatus::kDone;
}

}  // namespace brindle
