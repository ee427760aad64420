// run_key.cc: the kept run's key as text and the comparison that decides
// whether a build continues it. The text is lines of words; a path, which
// may hold any byte but NUL, is written after its length.
#include "host/refresh/run_key.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// Writes a run key as text, reads it back, and decides from a kept and a current key where a build
// can resume. The writer and the reader must agree on the layout byte for byte, so a change to one
// needs the same change in the other. A run resumes only when configuration, plug-ins and the
// files up to the last one read match, each at the same index; files after that may differ.
constexpr char kHeader[] = "brindle run key 1\n";

// "abc" under the word plugins becomes "plugins 3\nabc\n". The length counts bytes, so the text
// may itself contain line breaks.
void put_block(std::string *out, const char *word, const std::string &text) {
  *out += word;
  *out += ' ' + std::to_string(text.size()) + '\n';
  *out += text;
  *out += '\n';
}

// Reads the line "WORD N\n" and the N bytes and line break after it.
bool take_block(const std::string &text, size_t *at, const char *word, std::string *block) {
  std::string head = std::string(word) + ' ';
  if (text.compare(*at, head.size(), head) != 0) return false;
  size_t end = text.find('\n', *at);
  if (end == std::string::npos) return false;
  std::string digits = text.substr(*at + head.size(), end - *at - head.size());
  // Eighteen digits at most keep the number below 10^18, so strtoull cannot overflow. The digit
  // check also refuses signs and spaces, which strtoull would accept.
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  size_t size = static_cast<size_t>(std::strtoull(digits.c_str(), nullptr, 10));
  size_t start = end + 1;
  // The first test keeps the unsigned subtraction from wrapping, and size + 1 leaves room for the
  // closing line break. The outputs are set only once the whole block has been checked.
  if (start > text.size() || text.size() - start < size + 1 || text[start + size] != '\n') {
    return false;
  }
  *block = text.substr(start, size);
  *at = start + size + 1;
  return true;
}

std::string quoted(const std::string &path) { return "\"" + terminal_safe(path.c_str()) + "\""; }

// A negative size matches nothing, not even an equal one.
bool same_file(const KeyFile &a, const KeyFile &b) {
  return a.size == b.size && a.modified == b.modified && a.size >= 0;
}

}  // namespace

std::vector<KeyFile> examine_files(const std::vector<std::string> &paths) {
  std::vector<KeyFile> files;
  for (const std::string &path : paths) {
    KeyFile file;
    file.path = path;
    GStatBuf info;
    // When this fails the entry is still added, with its initial size and time, so the result has
    // one entry per path in the same order.
    if (g_stat(path.c_str(), &info) == 0) {
      file.size = static_cast<gint64>(info.st_size);
      // Nanoseconds in one number: 5 s and 20 ns give 5000000020.
      file.modified = static_cast<gint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    files.push_back(file);
  }
  return files;
}

std::string run_key_text(const RunKey &key) {
  std::string text = kHeader;
  put_block(&text, "configuration", key.configuration);
  put_block(&text, "plugins", key.plugins);
  text += "files " + std::to_string(key.files.size()) + '\n';
  for (const KeyFile &file : key.files) {
    // The longest line takes 70 characters, with 20 for each of the three large numbers. The path
    // is appended outside the buffer, so its length has no limit here.
    char line[96];
    std::snprintf(line, sizeof line, "file %lld %lld %d %zu\n", static_cast<long long>(file.size),
                  static_cast<long long>(file.modified), file.read ? 1 : 0, file.path.size());
    text += line + file.path + '\n';
  }
  text += "end\n";
  return text;
}

bool read_run_key(const std::string &text, RunKey *key, std::string *error) {
  *key = RunKey();
  // Less the terminating NUL. The position may lie past the end of a short text, so each later use
  // of it depends on fine being true.
  size_t at = sizeof kHeader - 1;
  bool fine = text.compare(0, at, kHeader) == 0 &&
              take_block(text, &at, "configuration", &key->configuration) &&
              take_block(text, &at, "plugins", &key->plugins);
  long long count = -1;
  int used = 0;
  if (fine && std::sscanf(text.c_str() + at, "files %lld\n%n", &count, &used) == 1 && used > 0 &&
      count >= 0) {
    at += static_cast<size_t>(used);
  } else {
    fine = false;
  }
  for (long long i = 0; fine && i < count; i++) {
    long long size = 0, modified = 0;
    int read = 0;
    size_t length = 0;
    used = 0;
    // The format stops before the line break, since whitespace in a scanf format would also
    // swallow blanks at the start of the path.
    fine = std::sscanf(text.c_str() + at, "file %lld %lld %d %zu%n", &size, &modified, &read,
                       &length, &used) == 4 &&
           used > 0 && (read == 0 || read == 1);
    if (!fine) break;
    at += static_cast<size_t>(used);
    // The path between two line breaks, `length` bytes apart.
    fine = at < text.size() && text[at] == '\n' && text.size() - at - 1 > length &&
           text[at + 1 + length] == '\n';
    if (!fine) break;
    KeyFile file;
    file.path = text.substr(at + 1, length);
    file.size = size;
    file.modified = modified;
    file.read = read == 1;
    // The path and its two line breaks: a path of 3 bytes moves the position by 5.
    at += length + 2;
    key->files.push_back(file);
  }
  // Comparing to the end of the text refuses both a cut-off key and one with anything after the
  // end line. On failure *key may be partly filled.
  fine = fine && text.compare(at, std::string::npos, "end\n") == 0;
  if (!fine) *error = "the kept state's key is damaged";
  return fine;
}

Continuation compare_run_keys(const RunKey &kept, const RunKey &now) {
  Continuation verdict;
  if (kept.configuration != now.configuration) {
    verdict.reason = "the configuration changed";
    return verdict;
  }
  if (kept.plugins != now.plugins) {
    verdict.reason = "a plug-in or the program changed";
    return verdict;
  }
  // The number of kept files means that none was read. With the read flags 1, 0, 1, 0 this ends at
  // 2, so files 0 to 2 are compared, the unread one included.
  size_t last_read = kept.files.size();
  for (size_t i = 0; i < kept.files.size(); i++) {
    if (kept.files[i].read) last_read = i;
  }
  if (last_read == kept.files.size()) {
    verdict.reason = "the last build read no file";
    return verdict;
  }
  std::unordered_map<std::string, size_t> place_now;
  // For a path listed twice, emplace keeps the first index.
  for (size_t i = 0; i < now.files.size(); i++) place_now.emplace(now.files[i].path, i);
  for (size_t i = 0; i <= last_read; i++) {
    const KeyFile &before = kept.files[i];
    auto found = place_now.find(before.path);
    if (found == place_now.end()) {
      GStatBuf info;
      bool exists = g_stat(before.path.c_str(), &info) == 0;
      verdict.reason = quoted(before.path) + (exists ? " is no longer among the files read"
                                                     : " was read by the last build and is gone");
      return verdict;
    }
    // With a, c kept and a, b, c now, c is found at 2 instead of 1, and the file now at 1, b, is
    // named.
    if (found->second != i) {
      // Something now comes before a file the last build read.
      const KeyFile &added = now.files[std::min(i, now.files.size() - 1)];
      verdict.reason = quoted(added.path) + " is new but comes before the last file read";
      return verdict;
    }
    if (!same_file(before, now.files[i])) {
      verdict.reason = quoted(before.path) + " changed since the last build";
      return verdict;
    }
  }
  verdict.resume = true;
  // An index into now.files; it equals their number when no file follows the last one read.
  verdict.first_new = last_read + 1;
  return verdict;
}

}  // namespace brindle
