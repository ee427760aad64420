// parser_test_util.h: what the parser's tests share: lines in buffers of
// their exact size, one call of the parse_line export with its outcome, and
// the fixed time zone.
#ifndef BRINDLE_PARSER_TEST_UTIL_H
#define BRINDLE_PARSER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "parser/exports.h"
#include "tests/test_support.h"

namespace logscan_test {

// A valid 25-byte time prefix.
inline const std::string kPrefix = "L 06/15/2026 - 12:00:00: ";

// A NUL-terminated copy of `bytes` in a heap block of exactly its size, so
// that the address sanitizer catches any read past the NUL.
class ExactLine {
 public:
  explicit ExactLine(const std::string &bytes)
      : text_(static_cast<gchar *>(g_malloc(bytes.size() + 1))) {
    std::memcpy(text_, bytes.data(), bytes.size());
    text_[bytes.size()] = '\0';
  }
  ~ExactLine() { g_free(text_); }
  ExactLine(const ExactLine &) = delete;
  ExactLine &operator=(const ExactLine &) = delete;
  const gchar *c_str() const { return text_; }

 private:
  gchar *text_;
};

// All ten tokens, each as its recorded bytes.
inline std::vector<std::string> all_tokens(const ParsedEvent &event) {
  std::vector<std::string> tokens;
  for (const GString *token : event.tokens) tokens.emplace_back(token->str, token->len);
  return tokens;
}

// `tokens` padded with empty ones to ten.
inline std::vector<std::string> ten(std::vector<std::string> tokens) {
  tokens.resize(PARSED_EVENT_TOKENS);
  return tokens;
}

// Calls the parse_line export on `line` and checks that the record's
// strings are still the ones the caller made: the parser never replaces one.
inline int cut(testing_support::EventRecord &record, const std::string &line) {
  GString *before[PARSED_EVENT_TOKENS];
  std::memcpy(before, record.event.tokens, sizeof before);
  ExactLine exact(line);
  int result = ::parse_line(exact.c_str(), &record.event, nullptr);
  for (int i = 0; i < PARSED_EVENT_TOKENS; ++i) {
    EXPECT_EQ(record.event.tokens[i], before[i]) << "token " << i << " was replaced";
  }
  return result;
}

// Times are local times of Europe/Berlin in every test, also when the
// binary runs outside CTest.
class BerlinTime : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
};

// Local calendar time of a broken-down date, as the tests expect it.
inline std::time_t local_time(int year, int month, int day, int hour = 12, int minute = 0,
                              int second = 0) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace logscan_test

#endif
