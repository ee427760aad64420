// options_test.cc: the command line.
#include "host/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using brindle::Options;

// Runs parse_options on argument lists written without the program name and checks the resulting
// Options or error. The helper adds that name and builds a C-style argv; the tests cover defaults
// and full use, the parse command, and refused input.
bool parse(std::vector<std::string> args, Options *options, std::string *error) {
  args.insert(args.begin(), "brindle");
  std::vector<char *> argv;
  // These pointers lead into the strings of args, so the insertion above has to come first: it
  // could move them.
  for (auto &arg : args) argv.push_back(&arg[0]);
  // Terminates argv as main's would be; argc is taken from args and leaves it out.
  argv.push_back(nullptr);
  return brindle::parse_options(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(Options, DefaultsAndEveryOption) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error)) << error;
  EXPECT_EQ(o.format, brindle::ReportFormat::kText);
  EXPECT_EQ(o.top, 20u);
  EXPECT_TRUE(o.log_dir.empty());
  EXPECT_TRUE(o.config_path.empty());
  EXPECT_FALSE(o.parse_command);

  Options all;
  // Uses 0 for --top because it differs from the default of 20, so a value that was dropped would
  // show.
  ASSERT_TRUE(parse({"-c", "x.ini", "--format", "json", "-o", "out.json", "--top", "0",
                     "--plugin-dir", "/p", "logs"},
                    &all, &error))
      << error;
  EXPECT_EQ(all.config_path, "x.ini");
  EXPECT_EQ(all.format, brindle::ReportFormat::kJson);
  EXPECT_EQ(all.output_path, "out.json");
  EXPECT_EQ(all.top, 0u);
  EXPECT_EQ(all.plugin_dir, "/p");
  EXPECT_EQ(all.log_dir, "logs");
  EXPECT_NE(all.help_text.find("--plugin-dir"), std::string::npos);
}

TEST(Options, ParseSubcommandTakesTheLines) {
  Options o;
  std::string error;
  // Options are still recognised after the word parse, so -c takes x.ini. The "--" ends them,
  // which lets "-line" through as a log line, and is not itself kept.
  ASSERT_TRUE(parse({"parse", "L 01/01/2026 - 00:00:00: World triggered", "-c", "x.ini", "--",
                     "-line"},
                    &o, &error))
      << error;
  EXPECT_TRUE(o.parse_command);
  EXPECT_EQ(o.config_path, "x.ini");
  EXPECT_EQ(o.parse_lines,
            (std::vector<std::string>{"L 01/01/2026 - 00:00:00: World triggered", "-line"}));
}

TEST(Options, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "xml"}, {"--top", "-1"},  {"--top", "ten"}, {"--top", "99999999999"},
      {"--bogus"},         {"one", "two"},   {"-c"},
  };
  for (const auto &args : cases) {
    // Fresh for each case, so a non-empty error must come from this call.
    Options o;
    std::string error;
    EXPECT_FALSE(parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
