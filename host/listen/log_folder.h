// log_folder.h: one source's folder of log files. Files are named L, eight
// digits and .log, numbered on from the highest number already in the
// folder, so sorted names are the order of arrival across restarts too; an
// existing file is never written into.
#ifndef BRINDLE_HOST_LISTEN_LOG_FOLDER_H
#define BRINDLE_HOST_LISTEN_LOG_FOLDER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace brindle {

// Lines are buffered and written whole, each buffer with one write call, so
// a reader of the folder sees whole lines only. The buffer holds at most
// kFolderBuffer bytes; a line that does not fit writes the buffer first.
constexpr size_t kFolderBuffer = 128 * 1024;

// The highest number of a file named L########.log in `folder`; 0 when it
// holds none or cannot be read.
uint32_t highest_log_number(const std::string &folder);

class LogFolder {
 public:
  // The folder is made when the first file is opened; its parent must exist.
  explicit LogFolder(std::string folder) : folder_(std::move(folder)) {}
  ~LogFolder();
  LogFolder(const LogFolder &) = delete;
  LogFolder &operator=(const LogFolder &) = delete;

  // Adds one line, newline included (at most kFolderBuffer bytes). With
  // `starts_file`, or when no file is open, the current file is closed and
  // the next one begun first. Returns false with the reason in *error when a
  // file cannot be made or written: that file's buffered lines are lost, and
  // the lines that follow are dropped without a further error until the next
  // line that starts a file.
  bool add_line(const char *line, size_t length, bool starts_file, std::string *error);
  // Writes the buffer to the open file. Returns false as add_line does.
  bool flush(std::string *error);
  // Writes the buffer, syncs and closes the open file.
  bool close(std::string *error);

  uint64_t lines_written() const { return lines_written_; }
  uint64_t files_written() const { return files_written_; }
  bool pending() const { return !buffer_.empty(); }

 private:
  bool open_next(std::string *error);
  bool fail(const std::string &what, int code, std::string *error);

  std::string folder_;
  std::string path_;         // the open file
  int fd_ = -1;
  uint32_t last_number_ = 0;
  bool numbered_ = false;     // last_number_ read from the folder
  bool failed_ = false;       // dropping lines until the next file
  std::string buffer_;
  uint64_t buffered_lines_ = 0;
  uint64_t lines_written_ = 0;
  uint64_t files_written_ = 0;
};

}  // namespace brindle

#endif
