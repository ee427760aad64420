// exports_test.cc: the parser module, loaded as the host loads it, offers
// its five entry points under their exact names.
#include "parser/exports.h"

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

TEST(LogscanModule, ResolvesTheFiveExportsByName) {
  GModule *module = testing_support::open_module(testing_support::plugin_path("logscan"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(testing_support::symbol(module, "parse_line"), reinterpret_cast<void *>(&::parse_line));
  EXPECT_EQ(testing_support::symbol(module, "parse_player"),
            reinterpret_cast<void *>(&::parse_player));
  EXPECT_EQ(testing_support::symbol(module, "parse_timestamp"),
            reinterpret_cast<void *>(&::parse_timestamp));
  EXPECT_EQ(testing_support::symbol(module, "is_valid_log"),
            reinterpret_cast<void *>(&::is_valid_log));
  EXPECT_EQ(testing_support::symbol(module, "print_parse_event"),
            reinterpret_cast<void *>(&::print_parse_event));
  g_module_close(module);
}

}  // namespace
}  // namespace logscan_test
