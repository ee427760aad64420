// file_closer.cc: finished log files synced and closed off the receive loop.
#include "host/listen/file_closer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindle {

// Syncs and closes finished files on one background thread, in the order they were handed over.
// close_later queues a descriptor and wakes run, which calls sync_and_close without holding the
// mutex and then stores any error for take_errors. The mutex guards the queue, the errors and both
// flags.
bool sync_and_close(int fd, const std::string &path, std::string *error) {
  int code = ::fsync(fd) != 0 ? errno : 0;
  // Closed even when the sync failed, so the descriptor is not leaked. The sync's errno was saved
  // first because close may overwrite it.
  int close_code = ::close(fd) != 0 ? errno : 0;
  if (code != 0) {
    *error = "cannot sync " + path + ": " + std::strerror(code);
    return false;
  }
  if (close_code != 0) {
    *error = "cannot close " + path + ": " + std::strerror(close_code);
    return false;
  }
  return true;
}

FileCloser::FileCloser() : thread_([this] { run(); }) {}

FileCloser::~FileCloser() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void FileCloser::close_later(int fd, std::string path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(fd, std::move(path));
  }
  wake_.notify_one();
}

void FileCloser::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: the last file may have left it and still be syncing.
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> FileCloser::take_errors() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> errors;
  errors.swap(errors_);
  return errors;
}

void FileCloser::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !queue_.empty() || ending_; });
    // `ending_` alone does not stop the loop; queued files are finished first.
    if (queue_.empty()) return;  // ending, and nothing left
    std::pair<int, std::string> file = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // Released during the slow disk work so that close_later does not wait for it.
    lock.unlock();
    std::string error;
    bool ok = sync_and_close(file.first, file.second, &error);
    lock.lock();
    if (!ok) errors_.push_back(error);
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace brindle
