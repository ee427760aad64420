// fuzz_input.h: what the fuzz targets share: the line as the driver's fgets
// hands it over, a log directory cut from one input, and a check that
// stops the fuzzer with a reason.
#ifndef BRINDLE_FUZZ_INPUT_H
#define BRINDLE_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_input {

// The driver reads lines into a buffer of this size.
constexpr size_t kLineBufferSize = 512;

// Prints `what` and aborts when `holds` is false, so libFuzzer keeps the
// input that broke a property.
void check(bool holds, const char *what);

// The first line of `data` as fgets with a 512-byte buffer stores it: at
// most 511 bytes, up to and including the first LF, then a NUL. Bytes after
// a NUL inside the line are copied too but lie beyond the string's end.
void first_line(const uint8_t *data, size_t size, char (&line)[kLineBufferSize]);

// One whole-run input: a flag byte, then the text of up to kMaxFiles log
// files separated by kFileSeparator (further separators stay in the last
// file).
constexpr char kFileSeparator = '\x1e';
constexpr size_t kMaxFiles = 4;

struct RunInput {
  bool log_start_first = false;   // flag bit 0: each file opens with an accepted line
  bool identity_by_id = false;    // bit 1: identity_mode 1
  bool weapon_awards = false;     // bit 2: awards for a few weapons
  bool ban_ann = false;           // bit 3: the name "Ann" is banned
  bool second_run = false;        // bit 4: a second run with the first tree as previous
  unsigned min_rate_seconds = 0;  // bits 5-6: 0, 60, 600 or 4294967295
  std::vector<std::string> files;
};

// Splits an input into flags and files; an empty input gives no files.
RunInput split_run_input(const uint8_t *data, size_t size);

// The accepted first line that flag bit 0 puts before each file.
extern const char kLogStartLine[];

}  // namespace fuzz_input

#endif
