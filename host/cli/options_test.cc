// options_test.cc: the command line.
#include "host/cli/options.h"

#include "host/listing/when.h"
#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using brindle::Options;

// Checks that a command line becomes the right Options or is refused with a message. The helper
// puts the program name in front of the test's arguments and hands parse_options a writable,
// null-terminated argv whose null is not counted in argc. The strings behind argv are the helper's
// own copies and die when it returns, so Options must keep no pointer into them. The tests then
// compare defaults, each command's arguments, periods against a fixed clock, and refused
// combinations.
bool parse(std::vector<std::string> args, Options *options, std::string *error) {
  args.insert(args.begin(), "brindle");
  std::vector<char *> argv;
  for (auto &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return brindle::parse_options(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(Options, DefaultsAndEveryOption) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error)) << error;
  EXPECT_EQ(o.format, brindle::ReportFormat::kText);
  EXPECT_EQ(o.top, 20u);
  EXPECT_TRUE(o.log_dirs.empty());
  EXPECT_FALSE(o.period.given());
  EXPECT_TRUE(o.config_path.empty());
  EXPECT_EQ(o.command, brindle::Command::kReport);
  EXPECT_EQ(o.progress, brindle::ProgressMode::kAuto);

  Options all;
  // A top of 0 has to be accepted as a value of its own, told apart from the default of 20.
  ASSERT_TRUE(parse({"-c", "x.ini", "--format", "text", "-o", "out.json", "--top", "0",
                     "--plugin-dir", "/p", "logs"},
                    &all, &error))
      << error;
  EXPECT_EQ(all.config_path, "x.ini");
  EXPECT_EQ(all.format, brindle::ReportFormat::kText);
  EXPECT_EQ(all.output_path, "out.json");
  EXPECT_EQ(all.top, 0u);
  EXPECT_EQ(all.plugin_dir, "/p");
  EXPECT_EQ(all.log_dirs, std::vector<std::string>{"logs"});
  EXPECT_NE(all.help_text.find("--plugin-dir"), std::string::npos);
}

TEST(Options, ParseSubcommandTakesTheLines) {
  Options o;
  std::string error;
  // Options may stand among the lines, so -c is still read after the first one; the "--" is what
  // lets "-line" count as a line despite its dash.
  ASSERT_TRUE(parse({"parse", "L 01/01/2026 - 00:00:00: World triggered", "-c", "x.ini", "--",
                     "-line"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.command, brindle::Command::kParse);
  EXPECT_EQ(o.config_path, "x.ini");
  EXPECT_EQ(o.parse_lines,
            (std::vector<std::string>{"L 01/01/2026 - 00:00:00: World triggered", "-line"}));
}

TEST(Options, CommandsTakeTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    brindle::Command command;
    std::string player, out_dir;
    std::vector<std::string> log_dirs;
  };
  // The first argument of explain is the player, that of site and listen the out_dir; further ones
  // to explain and site are log folders. So "explain a b c" gives player a and folders b and c,
  // while without a command word both "one" and "two" are folders.
  const Case cases[] = {
      {{"explain", "A <b>\"c"}, brindle::Command::kExplain, "A <b>\"c", "", {}},
      {{"explain", "Al", "logs", "-f", "json"}, brindle::Command::kExplain, "Al", "", {"logs"}},
      {{"explain", "a", "b", "c"}, brindle::Command::kExplain, "a", "", {"b", "c"}},
      {{"check"}, brindle::Command::kCheck, "", "", {}},
      {{"--strict", "check", "logs"}, brindle::Command::kCheck, "", "", {"logs"}},
      {{"check", "a", "b"}, brindle::Command::kCheck, "", "", {"a", "b"}},
      {{"site", "out"}, brindle::Command::kSite, "", "out", {}},
      {{"site", "out", "logs", "--theme", "t"}, brindle::Command::kSite, "", "out", {"logs"}},
      {{"site", "out", "a", "b", "c"}, brindle::Command::kSite, "", "out", {"a", "b", "c"}},
      {{"listen", "--bind", "[::]:27500", "out"}, brindle::Command::kListen, "", "out", {}},
      {{"-f", "sqlite", "-o", "x.db", "--ledger"}, brindle::Command::kReport, "", "", {}},
      {{"one", "two"}, brindle::Command::kReport, "", "", {"one", "two"}},
  };
  for (const Case &c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse(c.args, &o, &error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.command, c.command) << c.args[0];
    EXPECT_EQ(o.player, c.player);
    EXPECT_EQ(o.out_dir, c.out_dir);
    EXPECT_EQ(o.log_dirs, c.log_dirs);
  }
}

TEST(Options, SinceAndUntilMakeAPeriod) {
  g_setenv("BRINDLE_NOW", "1774951200", TRUE);  // 2026-03-31 12:00:00 CEST
  Options o;
  std::string error;
  // Seven days back keeps the time of day: 1774951200 less 604800 is 1774346400, but summer time
  // began on 29 March, so 12:00 on 24 March is 3600 seconds later, 1774350000. The bare date means
  // its midnight, 43200 seconds before the fixed now. Both numbers need a Central European time
  // zone.
  ASSERT_TRUE(parse({"check", "--since", "7d", "--until", "2026-03-31"}, &o, &error)) << error;
  EXPECT_TRUE(o.period.has_since);
  EXPECT_EQ(o.period.since, 1774350000);
  EXPECT_EQ(o.period.since_text, "7d");
  EXPECT_TRUE(o.period.has_until);
  EXPECT_EQ(o.period.until, 1774908000);
  Options bad;
  EXPECT_FALSE(parse({"--since", "today", "--until", "7d"}, &bad, &error));
  EXPECT_EQ(error, std::string("--since \"today\" is not before --until \"7d\"; give ") +
                       brindle::kWhenForms);
  // 30 February must be refused, not carried over into March as mktime would do.
  EXPECT_FALSE(parse({"--until", "2026-02-30"}, &bad, &error));
  EXPECT_EQ(error, std::string("--until: \"2026-02-30\" is not a time; give ") + brindle::kWhenForms);
  g_unsetenv("BRINDLE_NOW");
}

TEST(Options, ProgressAndQuiet) {
  Options on, off, quiet;
  std::string error;
  ASSERT_TRUE(parse({"--progress"}, &on, &error));
  ASSERT_TRUE(parse({"--no-progress"}, &off, &error));
  // Quiet implies no progress, though no progress option is given here.
  ASSERT_TRUE(parse({"-q", "--strict-config"}, &quiet, &error));
  EXPECT_EQ(on.progress, brindle::ProgressMode::kOn);
  EXPECT_EQ(off.progress, brindle::ProgressMode::kOff);
  EXPECT_EQ(quiet.progress, brindle::ProgressMode::kOff);
  EXPECT_TRUE(quiet.quiet);
  EXPECT_TRUE(quiet.strict_config);
}

TEST(Options, UsageErrors) {
  // Several of these pass in other company: --strict with check, --theme with site, --bind with
  // listen, sqlite with an output path. 99999999999 does not fit 32 bits, and a period from today
  // until today is refused because its start must lie before its end.
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "xml"}, {"--top", "-1"},  {"--top", "ten"}, {"--top", "99999999999"},
      {"--bogus"},         {"-c"},
      {"explain"},         {"site"}, {"listen"},
      {"listen", "a", "b"},
      {"parse", "--since", "7d"}, {"listen", "o", "--until", "today"}, {"--since", "soon"},
      {"--since", "today", "--until", "yesterday"}, {"--since", "today", "--until", "today"},
      {"check", "-f", "sqlite"}, {"site", "o", "-f", "json"}, {"site", "o", "-o", "x"},
      {"--theme", "t"},    {"--bind", "x"},  {"--strict"},   {"--ledger"},
      {"check", "--top", "3"}, {"--progress", "--no-progress"}, {"-f", "sqlite"},
  };
  for (const auto &args : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
