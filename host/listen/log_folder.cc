// log_folder.cc: one source's folder of log files.
#include "host/listen/log_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/listen/file_closer.h"

namespace brindle {

namespace {

constexpr uint32_t kLastNumber = 99999999;
constexpr int64_t kMinuteUs = 60 * G_USEC_PER_SEC;

// The number of "L########.log"; 0 for any other name.
uint32_t log_number(const char *name) {
  if (std::strlen(name) != 13 || name[0] != 'L' || std::strcmp(name + 9, ".log") != 0) return 0;
  uint32_t number = 0;
  for (int i = 1; i <= 8; i++) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + static_cast<uint32_t>(name[i] - '0');
  }
  return number;
}

// write() until every byte is out; a regular file takes a buffer whole
// unless the disk is full or the file too large.
bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

uint32_t highest_log_number(const std::string &folder) {
  uint32_t highest = 0;
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir == nullptr) return 0;
  while (const gchar *name = g_dir_read_name(dir)) {
    uint32_t number = log_number(name);
    if (number > highest) highest = number;
  }
  g_dir_close(dir);
  return highest;
}

LogFolder::~LogFolder() {
  std::string ignored;
  close(0, &ignored);
}

// The lines not in the file are lost, and so are the lines until the retry;
// the file stays open for the lines after it. A failure during a retry is
// the same fault again: no second message.
bool LogFolder::fail(const std::string &what, int code, int64_t now_us, std::string *error) {
  *error = retrying_ ? "" : what + ": " + std::strerror(code);
  lines_lost_ += buffered_lines_;
  buffer_.clear();
  buffered_lines_ = 0;
  failed_ = true;
  retrying_ = true;
  retry_at_us_ = now_us + kRetryAfterUs;
  return false;
}

bool LogFolder::finish_file(std::string *error, bool in_folder) {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  if (on_finished_ && file_size_ > 0) on_finished_(path_);
  struct stat status {};
  if (!in_folder) {
    mark_ = FileMark();
  } else if (file_size_ == 0) {
    // A file made for lines that never reached it is not left behind.
    ::unlink(path_.c_str());
    mark_ = FileMark();
  } else if (::fstat(fd, &status) == 0) {
    mark_ = FileMark{path_, static_cast<uint64_t>(status.st_dev),
                     static_cast<uint64_t>(status.st_ino)};
  }
  if (closer_ != nullptr) {
    closer_->close_later(fd, path_);
    return true;
  }
  return sync_and_close(fd, path_, error);
}

bool LogFolder::file_gone() const {
  struct stat by_path {};
  struct stat by_fd {};
  if (::stat(path_.c_str(), &by_path) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (::fstat(fd_, &by_fd) != 0) return false;
  return by_path.st_ino != by_fd.st_ino || by_path.st_dev != by_fd.st_dev;
}

bool LogFolder::open_next(int64_t now_us, std::string *error) {
  if (!numbered_) {
    last_number_ = highest_log_number(folder_);
    numbered_ = true;
  }
  // Made again when it was deleted while files were being written.
  if (g_mkdir_with_parents(folder_.c_str(), 0755) != 0) {
    int code = errno;
    return fail("cannot make the folder " + folder_, code, now_us, error);
  }
  // O_EXCL: a file that appeared meanwhile is skipped, never appended to.
  while (last_number_ < kLastNumber) {
    last_number_++;
    char name[16];
    std::snprintf(name, sizeof name, "L%08u.log", static_cast<unsigned>(last_number_));
    std::string path = folder_ + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      fd_ = fd;
      path_ = path;
      mark_ = FileMark{path};
      file_size_ = 0;
      files_written_++;
      failed_ = false;
      if (now_us - minute_start_us_ >= kMinuteUs || minute_files_ == 0) {
        minute_start_us_ = now_us;
        minute_files_ = 0;
      }
      minute_files_++;
      return true;
    }
    int code = errno;
    if (code != EEXIST) return fail("cannot make " + path, code, now_us, error);
  }
  return fail("no file number left in " + folder_, ENOSPC, now_us, error);
}

// The file of mark_ opened again, when it is the same file still; else (it
// was deleted, moved away or replaced) a new one.
bool LogFolder::reopen(int64_t now_us, std::string *error) {
  if (mark_.path.empty()) return open_next(now_us, error);
  int fd = ::open(mark_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int code = errno;
    if (code == ENOENT || code == ENOTDIR || code == ELOOP) return open_next(now_us, error);
    return fail("cannot open " + mark_.path, code, now_us, error);
  }
  struct stat status {};
  off_t end = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<uint64_t>(status.st_dev) == mark_.device &&
      static_cast<uint64_t>(status.st_ino) == mark_.inode) {
    end = ::lseek(fd, 0, SEEK_END);
  }
  if (end < 0) {
    ::close(fd);
    return open_next(now_us, error);
  }
  fd_ = fd;
  path_ = mark_.path;
  file_size_ = static_cast<uint64_t>(end);
  return true;
}

bool LogFolder::add_line(const char *line, size_t length, bool starts_file, int64_t now_us,
                         std::string *error) {
  assert(length <= kFolderBuffer);
  if (failed_) {
    if (now_us < retry_at_us_) {
      lines_lost_++;
      return true;
    }
    failed_ = false;  // the retry: this line goes on where the last one went
  }
  bool has_file = fd_ >= 0 || !mark_.path.empty();
  bool begin = !has_file;
  if (starts_file && has_file) {
    if (files_per_minute_ > 0 && now_us - minute_start_us_ < kMinuteUs &&
        minute_files_ >= files_per_minute_) {
      starts_over_limit_++;
    } else {
      if (!close(now_us, error)) {
        lines_lost_++;
        return false;
      }
      begin = true;
    }
  }
  bool opened = fd_ >= 0 || (begin ? open_next(now_us, error) : reopen(now_us, error));
  if (!opened ||
      (buffer_.size() + length > kFolderBuffer && !write_buffer(now_us, error))) {
    lines_lost_++;
    return false;
  }
  buffer_.append(line, length);
  buffered_lines_++;
  return true;
}

bool LogFolder::write_buffer(int64_t now_us, std::string *error) {
  if (buffer_.empty() || fd_ < 0) return true;
  if (file_gone()) {
    // Deleted or moved away: what it held goes with it, the buffer goes to
    // a new file (in the folder made again if need be).
    std::string ignored;
    finish_file(&ignored, false);
    std::string keep;
    keep.swap(buffer_);
    uint64_t lines = buffered_lines_;
    buffered_lines_ = 0;
    if (!open_next(now_us, error)) {
      lines_lost_ += lines;
      return false;
    }
    buffer_.swap(keep);
    buffered_lines_ = lines;
  }
  if (!write_all(fd_, buffer_.data(), buffer_.size())) {
    int code = errno;
    // No part of a line stays behind, and the next write goes where it
    // was. A file that cannot be cut back is left as it is, and the lines
    // after go into a new one.
    if (::ftruncate(fd_, static_cast<off_t>(file_size_)) != 0 ||
        ::lseek(fd_, static_cast<off_t>(file_size_), SEEK_SET) < 0) {
      int truncate_code = errno;
      std::string ignored;
      finish_file(&ignored, false);
      return fail("cannot write " + path_ + " (nor cut it back: " +
                      std::strerror(truncate_code) + ")",
                  code, now_us, error);
    }
    return fail("cannot write " + path_, code, now_us, error);
  }
  file_size_ += buffer_.size();
  lines_written_ += buffered_lines_;
  buffered_lines_ = 0;
  buffer_.clear();
  retrying_ = false;
  return true;
}

bool LogFolder::flush(int64_t now_us, std::string *error) { return write_buffer(now_us, error); }

bool LogFolder::close(int64_t now_us, std::string *error) {
  if (fd_ < 0) return true;
  if (!write_buffer(now_us, error)) return false;
  return finish_file(error);
}

}  // namespace brindle
