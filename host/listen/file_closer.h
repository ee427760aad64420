// file_closer.h: syncs and closes the collector's finished log files on a
// thread of its own, so that a slow disk never delays reading the network.
#ifndef BRINDLE_HOST_LISTEN_FILE_CLOSER_H
#define BRINDLE_HOST_LISTEN_FILE_CLOSER_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brindle {

class FileCloser {
 public:
  FileCloser();
  // Syncs and closes what is still queued, then ends the thread.
  ~FileCloser();
  FileCloser(const FileCloser &) = delete;
  FileCloser &operator=(const FileCloser &) = delete;

  // Takes `fd` (the file at `path`): it is synced and closed soon.
  void close_later(int fd, std::string path);
  // Returns once every file handed over so far is synced and closed.
  void drain();
  // "cannot sync PATH: reason" or "cannot close PATH: reason" for each file
  // that failed since the last call.
  std::vector<std::string> take_errors();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;  // work queued, or the end
  std::condition_variable idle_;  // the queue ran empty
  std::deque<std::pair<int, std::string>> queue_;
  std::vector<std::string> errors_;
  bool busy_ = false;  // the thread holds a file taken from the queue
  bool ending_ = false;
  std::thread thread_;
};

// fsync and close; false with the reason in *error.
bool sync_and_close(int fd, const std::string &path, std::string *error);

}  // namespace brindle

#endif
