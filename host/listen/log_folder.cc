// log_folder.cc: one source's folder of log files.
#include "host/listen/log_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brindle {

namespace {

constexpr uint32_t kLastNumber = 99999999;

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
// unless the disk is full.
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
  close(&ignored);
}

bool LogFolder::fail(const std::string &what, int code, std::string *error) {
  *error = what + ": " + std::strerror(code);
  failed_ = true;
  buffer_.clear();
  buffered_lines_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return false;
}

bool LogFolder::open_next(std::string *error) {
  if (!numbered_) {
    if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
      int code = errno;
      return fail("cannot make the folder " + folder_, code, error);
    }
    last_number_ = highest_log_number(folder_);
    numbered_ = true;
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
      files_written_++;
      failed_ = false;
      return true;
    }
    int code = errno;
    if (code != EEXIST) return fail("cannot make " + path, code, error);
  }
  return fail("no file number left in " + folder_, ENOSPC, error);
}

bool LogFolder::add_line(const char *line, size_t length, bool starts_file, std::string *error) {
  assert(length <= kFolderBuffer);
  bool ok = true;
  if (starts_file || (fd_ < 0 && !failed_)) {
    // A file that cannot be closed still lets the next one begin.
    ok = close(error);
    std::string open_error;
    if (!open_next(&open_error)) {
      *error = ok ? open_error : *error + "; " + open_error;
      return false;
    }
  }
  if (failed_) return ok;
  if (buffer_.size() + length > kFolderBuffer && !flush(error)) return false;
  buffer_.append(line, length);
  buffered_lines_++;
  return ok;
}

bool LogFolder::flush(std::string *error) {
  if (buffer_.empty() || fd_ < 0) return true;
  if (!write_all(fd_, buffer_.data(), buffer_.size())) {
    int code = errno;
    return fail("cannot write " + path_, code, error);
  }
  lines_written_ += buffered_lines_;
  buffered_lines_ = 0;
  buffer_.clear();
  return true;
}

bool LogFolder::close(std::string *error) {
  if (fd_ < 0) return true;
  if (!flush(error)) return false;
  int code = ::fsync(fd_) != 0 ? errno : 0;
  if (code != 0) return fail("cannot sync " + path_, code, error);
  int fd = fd_;
  fd_ = -1;
  code = ::close(fd) != 0 ? errno : 0;
  if (code != 0) return fail("cannot close " + path_, code, error);
  return true;
}

}  // namespace brindle
