// init_command.cc: `brindle init [LOG_DIR] [-o FILE] [--force]`, a
// configuration that fits the logs of LOG_DIR (host/init/init_config.h),
// written to standard output or to FILE, with one line per choice and its
// reason on standard error. An existing FILE is replaced only with --force.
#include "host/init/init_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/init/init_config.h"
#include "host/listing/selection.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// Creates `path`, which must not exist yet, with `text`. Returns false with
// the reason in *error; a file it began is removed again.
bool create_new_file(const std::string &path, const std::string &text, std::string *error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = errno == EEXIST ? "\"" + path + "\" exists already; give --force to replace it"
                             : "cannot create \"" + path + "\": " + g_strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  int saved = errno;
  bool closed = ::close(fd) == 0;
  if (done < text.size() || !closed) {
    ::unlink(path.c_str());
    *error = "cannot write \"" + path + "\": " + g_strerror(done < text.size() ? saved : errno);
    return false;
  }
  return true;
}

// The folder's name for a comment line: control bytes would end it.
std::string for_comment(const std::string &text) {
  std::string out = text;
  for (char &c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

int run_init_command(Session *session) {
  const std::string &log_dir = session->log_dir;
  std::string shown = terminal_safe(log_dir.c_str(), log_dir.size());
  if (!g_utf8_validate(log_dir.c_str(), static_cast<gssize>(log_dir.size()), nullptr)) {
    report_error("init: the folder's name \"%s\" is not UTF-8, which a configuration file "
                 "cannot hold; rename it or give it through a link with a UTF-8 name",
                 shown.c_str());
    return kExitUsage;
  }
  ParserFunctions parser;
  std::string error;
  if (!bind_parser_functions(session->modules.logscan, &parser, &error)) {
    report_error("the log parser lacks an export: %s", error.c_str());
    return kExitUsage;
  }
  LogSurvey survey;
  if (!survey_logs(parser, &session->config, log_dir, std::time(nullptr), &survey, &error)) {
    report_error("init: cannot read the log folder \"%s\": %s", shown.c_str(),
                 terminal_safe(error.c_str(), error.size()).c_str());
    return kExitNoReport;
  }
  // A folder that holds no logs but folders of logs: each is a server.
  if (survey.files == 0 && !survey.subfolders.empty()) {
    std::vector<std::string> paths;
    for (const std::string &name : survey.subfolders) {
      gchar *path = g_build_filename(log_dir.c_str(), name.c_str(), nullptr);
      paths.emplace_back(path);
      g_free(path);
    }
    for (const ServerFolder &folder : folders_named_by_base_name(paths)) {
      guint64 logs = survey.log_files + survey.partial_files;
      if (!survey_logs(parser, &session->config, folder.path, std::time(nullptr), &survey,
                       &error)) {
        continue;  // a folder that cannot be read holds no server's logs
      }
      if (survey.log_files + survey.partial_files > logs) {
        survey.servers.emplace_back(folder.name, folder.path);
      }
    }
  }
  std::string header =
      "# brindle.ini for the logs in " + for_comment(log_dir) + ", written by brindle init.\n"
      "# The keys these logs call for are set; every other key stands commented out\n"
      "# with the example configuration's value. Give it with --config.\n\n";
  std::vector<std::string> reasons;
  std::string text =
      init_configuration(kExampleConfiguration, header, log_dir, survey, &reasons);

  const Options &options = session->options;
  bool written = options.output_path.empty() || options.force
                     ? write_report(text, options.output_path, &error)
                     : create_new_file(options.output_path, text, &error);
  if (!written) {
    report_error("init: %s", terminal_safe(error.c_str(), error.size()).c_str());
    return kExitNoReport;
  }
  if (!options.quiet) {
    report_info("init: read " + std::to_string(survey.files) + " files of \"" + shown + "\" (" +
                std::to_string(survey.log_files) + " logs, " + std::to_string(survey.lines) +
                " lines)");
    for (const std::string &reason : reasons) {
      report_info("init: " + terminal_safe(reason.c_str(), reason.size()));
    }
  }
  return kExitReport;
}

}  // namespace brindle
