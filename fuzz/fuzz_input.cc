// fuzz_input.cc: the line cut and the directory split shared by the fuzz
// targets and by the tests that replay their findings.
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz_input {

const char kLogStartLine[] =
    "L 06/15/2026 - 12:00:00: Log file started (file \"logs/fuzz.log\") (game \"valve\")\n";

void check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// Copying stops at 511 bytes, so the closing NUL still has its place at line[511]. With size 0 the
// line is the empty string.
void first_line(const uint8_t *data, size_t size, char (&line)[kLineBufferSize]) {
  size_t n = 0;
  while (n < size && n < kLineBufferSize - 1) {
    line[n] = static_cast<char>(data[n]);
    // The index moves on inside the test, so the LF is stored and counted before the loop ends and
    // the NUL lands after it.
    if (data[n++] == '\n') break;
  }
  line[n] = '\0';
}

RunInput split_run_input(const uint8_t *data, size_t size) {
  RunInput input;
  if (size == 0) return input;
  uint8_t flags = data[0];
  input.log_start_first = (flags & 0x01) != 0;
  input.identity_by_id = (flags & 0x02) != 0;
  input.weapon_awards = (flags & 0x04) != 0;
  input.ban_ann = (flags & 0x08) != 0;
  input.second_run = (flags & 0x10) != 0;
  static const unsigned kRates[] = {0u, 60u, 600u, 4294967295u};
  // Flags 0x60 give index 3, the largest rate; bit 7 has no effect.
  input.min_rate_seconds = kRates[(flags >> 5) & 0x03];

  const char *text = reinterpret_cast<const char *>(data + 1);
  size_t left = size - 1;
  while (true) {
    // With three files stored the search is skipped, so the fourth takes the remaining text,
    // separators included. A separator found at the very end adds an empty last file.
    const void *found = input.files.size() + 1 < kMaxFiles
                            ? std::memchr(text, kFileSeparator, left)
                            : nullptr;
    size_t length = found ? static_cast<size_t>(static_cast<const char *>(found) - text) : left;
    std::string file = input.log_start_first ? kLogStartLine : "";
    file.append(text, length);
    input.files.push_back(file);
    if (found == nullptr) break;
    text += length + 1;
    left -= length + 1;
  }
  return input;
}

}  // namespace fuzz_input
