// log_folder.h: one source's folder of log files. Files are named L, eight
// digits and .log, numbered on from the highest number already in the
// folder, so sorted names are the order of arrival across restarts too. A
// file begins only where a server's log begins (and at the first line after
// the start); whatever comes between two lines of a log (the file finished
// for a while, a failed write) the lines after go on in the same file. Only a
// file that is gone from the folder is followed by a new one. A restart never
// writes into a file that it did not begin.
#ifndef BRINDLE_HOST_LISTEN_LOG_FOLDER_H
#define BRINDLE_HOST_LISTEN_LOG_FOLDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace brindle {

class FileCloser;

// Lines are buffered and written whole, each buffer with one write call, so
// a reader of the folder sees whole lines only. The buffer holds at most
// kFolderBuffer bytes; a line that does not fit writes the buffer first.
constexpr size_t kFolderBuffer = 128 * 1024;

// After a file could not be made or written, lines are counted as lost
// until this long has passed; the next line after it goes on in that file.
constexpr int64_t kRetryAfterUs = 5 * 1000 * 1000;

// The highest number of a file named L########.log in `folder`; 0 when it
// holds none or cannot be read.
uint32_t highest_log_number(const std::string &folder);

// Which file a folder's next line goes on in once its descriptor was given
// back: the file by name, and by what it is, so that a file replaced
// meanwhile is not taken for it.
struct FileMark {
  std::string path;  // empty: none
  uint64_t device = 0;
  uint64_t inode = 0;
};

class LogFolder {
 public:
  // The folder is made when the first file is opened, and made again when
  // it has gone (with its parents). Finished files go to `closer` to be
  // synced and closed (null: here, at once). At most `files_per_minute`
  // files are begun in any minute (0: no limit): a line that would start
  // one more goes on in the current file and counts in starts_over_limit.
  LogFolder(std::string folder, FileCloser *closer = nullptr, uint32_t files_per_minute = 0)
      : folder_(std::move(folder)), closer_(closer), files_per_minute_(files_per_minute) {}
  ~LogFolder();
  LogFolder(const LogFolder &) = delete;
  LogFolder &operator=(const LogFolder &) = delete;

  // Adds one line, newline included (at most kFolderBuffer bytes), at
  // `now_us` (elapsed time: a clock that neither steps nor goes back). With
  // `starts_file`, or before the first file, the current file is finished
  // and the next one begun first; else the line goes on in the current file,
  // opened again when it was closed. Returns false when a file cannot be
  // made or written: the lines not yet in the file are lost, the file is cut
  // back to its last whole line, and further lines are lost until
  // kRetryAfterUs has passed, when the next line goes on in the same file
  // (a new one only when it is gone). *error holds the reason, or nothing
  // when the failure came before any line was written since the last one
  // (the same fault again, already told).
  bool add_line(const char *line, size_t length, bool starts_file, int64_t now_us,
                std::string *error);
  // Writes the buffer to the open file; when that file is no longer in the
  // folder (deleted or moved away), to a new one instead. Returns false as
  // add_line does.
  bool flush(int64_t now_us, std::string *error);
  // Writes the buffer and hands the open file to the closer (its
  // descriptor is given back); the next line that starts no log opens it
  // again and goes on in it. Returns false as add_line does.
  bool close(int64_t now_us, std::string *error);

  // The file the next line goes on in, for a folder made anew for the same
  // source (continue_in); empty path when none.
  FileMark mark() const { return mark_; }
  // Before the first line: that line, unless it starts a log, goes on in
  // the file of `mark` when it is still in the folder.
  void continue_in(const FileMark &mark) { mark_ = mark; }

  void set_files_per_minute(uint32_t limit) { files_per_minute_ = limit; }
  // Told the path of each file once it is finished (its lines written).
  void set_on_finished(std::function<void(const std::string &)> told) {
    on_finished_ = std::move(told);
  }

  const std::string &folder() const { return folder_; }
  // The file being written; empty when none is open.
  std::string open_file() const { return fd_ >= 0 ? path_ : std::string(); }

  uint64_t lines_written() const { return lines_written_; }
  uint64_t lines_lost() const { return lines_lost_; }
  uint64_t files_written() const { return files_written_; }
  uint64_t starts_over_limit() const { return starts_over_limit_; }
  bool pending() const { return !buffer_.empty(); }
  bool is_open() const { return fd_ >= 0; }
  // Lines are being lost until the next retry.
  bool failing() const { return failed_; }

 private:
  bool open_next(int64_t now_us, std::string *error);
  bool reopen(int64_t now_us, std::string *error);
  bool write_buffer(int64_t now_us, std::string *error);
  // `in_folder`: the file is still there under its name.
  bool finish_file(std::string *error, bool in_folder = true);
  bool file_gone() const;
  bool fail(const std::string &what, int code, int64_t now_us, std::string *error);

  std::string folder_;
  FileCloser *closer_;
  uint32_t files_per_minute_;
  std::function<void(const std::string &)> on_finished_;
  std::string path_;          // the open file
  FileMark mark_;             // the file lines go on in, open or not
  int fd_ = -1;
  uint64_t file_size_ = 0;    // bytes in the open file, all whole lines
  uint32_t last_number_ = 0;
  bool numbered_ = false;     // last_number_ read from the folder
  bool failed_ = false;       // losing lines until retry_at_us_
  bool retrying_ = false;     // no line written since the last failure
  int64_t retry_at_us_ = 0;
  int64_t minute_start_us_ = 0;
  uint32_t minute_files_ = 0;  // files begun since minute_start_us_
  std::string buffer_;
  uint64_t buffered_lines_ = 0;
  uint64_t lines_written_ = 0;
  uint64_t lines_lost_ = 0;
  uint64_t files_written_ = 0;
  uint64_t starts_over_limit_ = 0;
};

}  // namespace brindle

#endif
