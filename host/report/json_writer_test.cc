// json_writer_test.cc: the JSON writer's strings, numbers and structure.
#include "host/report/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/report/json_check.h"

namespace {

// Checks the string and double formatters through two small wrappers that return the appended
// text, then one nested document written through JsonWriter. That document is compared byte for
// byte and also read by Python's JSON reader, so an error shared by the writer and the expected
// text would still show.
std::string json_string(const std::string &bytes) {
  std::string out;
  brindle::append_json_string(&out, bytes.data(), bytes.size());
  return out;
}

std::string json_double(double value) {
  std::string out;
  brindle::append_json_double(&out, value);
  return out;
}

TEST(JsonString, EscapesInvalidBytesAndControlsKeepsValidUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Two inputs depend on how C++ reads literals: "\x82" and "A" are separate because A is a hex
  // digit and would join the escape, and the string with a zero byte gives its length, as the
  // constructor would otherwise stop after the a.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"J\xC3\xBCrgen \xE2\x82\xAC", "\"J\xC3\xBCrgen \xE2\x82\xAC\""},
      {"\xE9t\xE9", "\"\\u00e9t\\u00e9\""},                 // Latin-1 bytes
      {"\xE2\x82" "A", "\"\\u00e2\\u0082A\""},              // truncated sequence
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},                   // overlong
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},        // surrogate
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const Case &c : cases) EXPECT_EQ(json_string(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(JsonDouble, ReadsBackToTheSameDouble) {
  const double values[] = {0.0,
                           -0.0,
                           1000.0,
                           0.1,
                           1.0 / 3.0,
                           3.3333333333333335,
                           static_cast<double>(0.1f),
                           1e300,
                           -2.5e-310,  // subnormal
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           123456789012345680.0};
  for (double value : values) {
    std::string text = json_double(value);
    double back = std::strtod(text.c_str(), nullptr);
    // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    // Without a point or exponent a reader could return an integer for values such as 1000.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text << " reads as an integer";
  }
  EXPECT_EQ(json_double(1000.0), "1000.0");
  EXPECT_EQ(json_double(0.1), "0.1");
  EXPECT_EQ(json_double(1.0 / 3.0), "0.3333333333333333");
}

TEST(JsonDouble, NanAndInfinitiesAreNull) {
  EXPECT_EQ(json_double(std::nan("")), "null");
  EXPECT_EQ(json_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json_double(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, WritesNestedDocumentThatAStrictReaderAccepts) {
  brindle::JsonWriter json;
  json.begin_object();
  json.key("list");
  json.begin_array();
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  json.int_value(-2147483647 - 1);
  json.uint_value(4294967295u);
  json.double_value(std::nan(""));
  json.string_value(nullptr);
  json.begin_object();
  json.end_object();
  json.begin_array();
  json.end_array();
  json.end_array();
  json.key("fixed");
  // The length decides, not the terminator: only the first 8 bytes, "abcdefgh", are written.
  json.string_value("abcdefgh-not-this", 8);
  json.key("bad \xff");
  json.string_value("\xff\x01");
  json.end_object();
  EXPECT_EQ(json.text(),
            "{\"list\":[-2147483648,4294967295,null,null,{},[]],\"fixed\":\"abcdefgh\","
            "\"bad \\u00ff\":\"\\u00ff\\u0001\"}\n");
  std::string flat;
  // On failure flat holds the error text, so the test stops here and prints it instead of
  // searching it for lines.
  ASSERT_TRUE(json_check::flatten(json.text(), &flat)) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "list[1] = 4294967295")) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "fixed = \"abcdefgh\"")) << flat;
}

}  // namespace
