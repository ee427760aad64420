// last_file.h: the last file a run read (its first line accepted) and how
// many lines the run handed the parser from it, for the text report's
// header. The engine's own fields name the last file it opened, which may
// be one it skipped, and a skipped file resets its line counter; this
// watches the run instead: which log of the folder is open when
// is_valid_log accepts a first line (open_files.h), then every parse_line
// until the next file begins.
#ifndef BRINDLE_HOST_LAST_FILE_H
#define BRINDLE_HOST_LAST_FILE_H

#include <glib.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "host/observe/observers.h"

namespace brindle {

class LastFileRead : public ParseSubscriber {
 public:
  // Lists the files of `log_dir`, as the run will find them; a folder that
  // cannot be listed leaves nothing to find.
  explicit LastFileRead(const std::string &log_dir);

  unsigned parse_calls() const override { return kIsValidLogCalls | kParseLineCalls; }
  void after_is_valid_log(const gchar *line, int result) override;
  void after_parse_line(const gchar * /*line*/, ParsedEvent * /*event*/, int /*result*/) override {
    if (counting_) lines_++;
  }

  // Whether a read file was found; then its path (LOG_DIR/NAME), the lines
  // read from it and its size in bytes.
  bool found() const { return found_; }
  const std::string &path() const { return path_; }
  guint64 lines() const { return lines_; }
  guint64 bytes() const;

 private:
  std::vector<std::string> paths_;
  std::unordered_map<std::string, size_t> indexes_;  // resolved path -> paths_ index
  bool found_ = false;
  bool counting_ = false;
  std::string path_;
  guint64 lines_ = 0;
};

}  // namespace brindle

#endif
