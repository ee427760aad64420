// test_folder.h: test helper that reads back what the collector wrote: a
// file's bytes, a folder's entries, a folder's log files; and a full disk
// for the files the test writes.
#ifndef BRINDLE_HOST_LISTEN_TEST_FOLDER_H
#define BRINDLE_HOST_LISTEN_TEST_FOLDER_H

#include <sys/resource.h>

#include <string>
#include <vector>

namespace test_folder {

// The bytes of the file at `path`, or "(missing)" when it cannot be read.
std::string file_text(const std::string &path);
// The names in `folder`, sorted bytewise; empty when it cannot be read.
std::vector<std::string> entries(const std::string &folder);
// The text of each file of `folder` in the order of the names.
std::vector<std::string> texts(const std::string &folder);

// While it lives, no file of the process grows past `bytes`: a write beyond
// fails part way, as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace test_folder

#endif
