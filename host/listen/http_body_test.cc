// http_body_test.cc: the lines of a request body in the classic form, and
// the names a request path may give.
#include "host/listen/http_body.h"

#include <gtest/gtest.h>

#include "host/listen/datagram.h"

namespace brindle {
namespace {

TEST(HttpBody, BothPrefixFormsBecomeClassicLinesAndTheRestIsCounted) {
  struct Case {
    std::string body;
    std::string text;
    uint64_t not_log_text;
    uint64_t too_large;
  } cases[] = {
      // The newer form: classic prefix, milliseconds dropped, the rest as sent.
      {"11/17/2026 - 00:14:07.756 - \"Name<2><[U:1:12610374]><CT>\" say \"hi\"\n",
       "L 11/17/2026 - 00:14:07: \"Name<2><[U:1:12610374]><CT>\" say \"hi\"\n", 0, 0},
      // The classic form as it is; a last line without a newline gets one.
      {"L 11/17/2026 - 00:14:07: World triggered \"Round_Start\"\r\nL x",
       "L 11/17/2026 - 00:14:07: World triggered \"Round_Start\"\r\nL x\n", 0, 0},
      // Both in one body, with junk between.
      {"11/17/2026 - 23:59:59.000 - a\nhello\n\nL b\n",
       "L 11/17/2026 - 23:59:59: a\nL b\n", 2, 0},
      // Near misses of the newer form are no log text.
      {"11/17/2026 - 00:14:07 - a\n"   // no milliseconds
       "11/17/2026 - 00:14:07.75 - a\n"  // two digits
       "1/17/2026 - 00:14:07.756 - a\n"  // one-digit month
       "11/17/2026 - 00:14:07.756 -a\n"  // no space after the dash
       "11/17/2026 - 00:14:07.756 - \n",  // the prefix alone: kept
       "L 11/17/2026 - 00:14:07: \n", 4, 0},
      // A NUL makes the line junk; the next line is still read.
      {std::string("L a\0b\nL c\n", 10), "L c\n", 1, 0},
      // A line longer than a datagram may be.
      {"L " + std::string(kMaxDatagram, 'x') + "\nL d\n", "L d\n", 0, 1},
      {"", "", 0, 0},
  };
  for (const Case &c : cases) {
    HttpBodyLines lines;
    read_http_body(c.body.data(), c.body.size(), &lines);
    EXPECT_EQ(lines.text, c.text) << c.body.substr(0, 60);
    EXPECT_EQ(lines.not_log_text, c.not_log_text) << c.body.substr(0, 60);
    EXPECT_EQ(lines.too_large, c.too_large) << c.body.substr(0, 60);
  }
}

TEST(HttpBody, SourceNamesArePlainWords) {
  for (const char *name : {"main", "A-z_09", "x", "abcdefghijklmnopqrstuvwxyz012345"}) {
    EXPECT_TRUE(valid_http_source(name)) << name;
  }
  for (const char *name : {"", "..", ".", "a/b", "a.b", "%2e%2e", "status.json", "a b", "ä",
                           "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(valid_http_source(name)) << name;
  }
}

}  // namespace
}  // namespace brindle
