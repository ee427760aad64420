// report_output.cc: delivering a finished report.
#include "host/report/report_output.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace brindle {

// Delivers a report to standard output or to a file, whole or in parts. For a file the bytes first
// go to a temporary file beside it, and a rename puts that in place. write_report passes a whole
// text to replace_file, which leaves these steps to GLib; ReportStream takes them itself, in the
// order open(), write() for each part, finish(). A failed write is kept in failure_ until finish()
// turns it into a message, and the destructor removes a temporary file that was not renamed.
bool write_report(const std::string &text, const std::string &path, std::string *error) {
  if (path.empty()) {
    errno = 0;
    size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    // fwrite may only have filled the buffer, so the flush is what shows whether the bytes could
    // be written.
    if (std::fflush(stdout) != 0 || written != text.size()) {
      *error = std::string("cannot write the report to standard output: ") +
               std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    return true;
  }
  if (!replace_file(path, text, 0666, error)) {
    *error = "cannot write the report: " + *error;
    return false;
  }
  return true;
}

bool replace_file(const std::string &path, const std::string &text, int mode,
                  std::string *error) {
  // GLib writes a temporary file beside `path`, syncs it and renames it into
  // place; on failure it removes the temporary file.
  GError *failure = nullptr;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, mode, &failure)) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  return true;
}

ReportStream::~ReportStream() {
  if (fd_ >= 0) close(fd_);
  // temp_ is set only once the file exists, so a failed open() leaves nothing to remove here.
  if (!finished_ && !temp_.empty()) g_unlink(temp_.c_str());
}

bool ReportStream::open(const std::string &path, std::string *error) {
  path_ = path;
  if (path.empty()) return true;
  // As g_file_set_contents_full names and makes its temporary file.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // g_mkstemp_full replaces the X's in place and needs a writable, terminated buffer.
  name.push_back('\0');
  fd_ = g_mkstemp_full(name.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    *error = "cannot write the report: cannot create \"" + pattern + "\": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  return true;
}

bool ReportStream::write(const std::string &part) {
  if (failure_ != 0) return false;
  if (path_.empty()) {
    errno = 0;
    if (std::fwrite(part.data(), 1, part.size(), stdout) != part.size()) {
      failure_ = errno != 0 ? errno : EIO;
    }
    return failure_ == 0;
  }
  const char *data = part.data();
  size_t left = part.size();
  while (left > 0) {
    ssize_t wrote = ::write(fd_, data, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of zero bytes sets no errno; it counts as a full disk, since retrying could loop
      // forever.
      failure_ = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    // A write may take fewer bytes than asked: with 4 of 10 written, the loop goes on with the
    // other 6.
    data += wrote;
    left -= static_cast<size_t>(wrote);
  }
  return true;
}

bool ReportStream::finish(std::string *error) {
  if (path_.empty()) {
    errno = 0;
    if (std::fflush(stdout) != 0 && failure_ == 0) failure_ = errno != 0 ? errno : EIO;
    if (failure_ != 0) {
      *error = std::string("cannot write the report to standard output: ") + std::strerror(failure_);
      return false;
    }
    finished_ = true;
    return true;
  }
  // Synced when it replaces a file that has bytes, as GLib's consistent
  // replacement does, so a crash cannot leave neither report.
  struct stat old;
  if (failure_ == 0 && g_lstat(path_.c_str(), &old) == 0 && old.st_size > 0 && fsync(fd_) != 0) {
    failure_ = errno;
  }
  // close can report a late write error, so it must succeed before the rename.
  if (close(fd_) != 0 && failure_ == 0) failure_ = errno;
  // Keeps the destructor from closing the descriptor a second time.
  fd_ = -1;
  if (failure_ != 0) {
    *error = "cannot write the report: cannot write \"" + temp_ + "\": " + std::strerror(failure_);
    return false;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = "cannot write the report: cannot rename \"" + temp_ + "\" to \"" + path_ + "\": " +
             std::strerror(errno);
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace brindle
