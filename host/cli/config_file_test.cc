// config_file_test.cc: reading the configuration key file.
#include "host/cli/config_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "tests/test_support.h"

namespace {

using brindle::parse_settings;
using brindle::Settings;

// Feeds key-file texts to parse_settings, and files to load_settings, and checks the Settings, the
// error message or the warnings that come back. Most tests are tables: each row is parsed into a
// fresh Settings, so values from one row can't hide a failure in the next. kFull is the one large
// text; it is used once for its values and once to show that a sound file gives no warnings.
// warnings_of joins the warnings into one string, so that their number, order and wording are
// compared together. Line numbers in the expected messages count from 1 and include blank and
// comment lines.
const char kFull[] =
    "[brindle]\n"
    "# used when no LOG_DIR is given\n"
    "log_dir = /srv/game/logs\n"
    "identity_mode = 1\n"
    "min_rate_seconds = 300\n"
    "max_log_age_months = 4294967295\n"
    "weapon_awards_enabled = false\n"
    "platform_ids = true\n"
    "log_dialect = source\n"
    "accept_partial_logs = true\n"
    "damage_rating_scale = 0.05\n"
    "\n"
    "[weapon_weights]\n"
    "rocket = 1.5\n"
    "knife = 2\n"
    "\n"
    "[weapon_awards]\n"
    "weapons = rocket;knife;\n"
    "\n"
    "[banned]\n"
    "names = Cheater;Gri\\;efer\n"
    "ids =\n"
    "\n"
    "[aliases]\n"
    "Ann = ann;Ann\\;2\n"
    "STEAM_0:1:1 = STEAM_0:1:9\n"
    "\n"
    "[report]\n"
    "bot_names = Bot_*;[BOT]?*\n"
    "rank_min_kills = 5\n"
    "\n"
    "[listen]\n"
    "bind = [::]:27015\n"
    "secret = s3cr=t\n"
    "sources = 203.0.113.5:27015=main;203.0.113.5:27016=arena\n"
    "\n"
    "[dialect]\n"
    "score_a = flag_held;\n"
    "score_b =\n"
    "penalty = Killed_A_Hostage;Killed_A_Teammate\n";

// Apart from the empty ids list, the values in kFull differ from the defaults that
// EveryKeyIsOptional checks, so a key that was silently skipped would show up here. Keep that when
// adding a key: a value equal to its default proves nothing.
TEST(ConfigFile, ReadsEveryKey) {
  Settings settings;
  std::string error;
  ASSERT_TRUE(parse_settings(kFull, &settings, &error)) << error;
  EXPECT_EQ(settings.log_dir, "/srv/game/logs");
  EXPECT_EQ(settings.identity_mode, 1);
  EXPECT_EQ(settings.min_rate_seconds, 300u);
  // 4294967295 is 2^32 - 1, the largest value accepted; one more is an error in the table of bad
  // values below.
  EXPECT_EQ(settings.max_log_age_months, 4294967295u);
  EXPECT_FALSE(settings.weapon_awards_enabled);
  ASSERT_EQ(settings.weapon_weights.size(), 2u);
  // Weights are kept as a list of pairs in the order of the file, so the index matters here. Both
  // 1.5 and 2 are exact in binary, which makes comparing doubles with == sound.
  EXPECT_EQ(settings.weapon_weights[0], std::make_pair(std::string("rocket"), 1.5));
  EXPECT_EQ(settings.weapon_weights[1], std::make_pair(std::string("knife"), 2.0));
  // The text is "rocket;knife;": the semicolon ends an item, so the last one does not start a
  // third, empty item.
  EXPECT_EQ(settings.award_weapons, (std::vector<std::string>{"rocket", "knife"}));
  // In the key file the second name is written Gri\;efer. The backslash keeps the semicolon from
  // splitting the list, and it is gone from the value read.
  EXPECT_EQ(settings.banned_names, (std::vector<std::string>{"Cheater", "Gri;efer"}));
  EXPECT_TRUE(settings.banned_ids.empty());
  EXPECT_TRUE(settings.platform_ids);
  using Alias = std::pair<std::string, std::vector<std::string>>;
  // A group of aliases takes free names as keys, colons included, and each key holds a list. Ann's
  // list "ann;Ann\;2" gives two items, "ann" and "Ann;2".
  EXPECT_EQ(settings.aliases, (std::vector<Alias>{{"Ann", {"ann", "Ann;2"}},
                                                  {"STEAM_0:1:1", {"STEAM_0:1:9"}}}));
  EXPECT_EQ(settings.bot_names, (std::vector<std::string>{"Bot_*", "[BOT]?*"}));
  EXPECT_EQ(settings.rank_min_kills, 5u);
  EXPECT_EQ(settings.listen_bind, "[::]:27015");
  // Only the first = of a line parts key from value, so the secret keeps the one inside it. The
  // sources below rely on the same rule.
  EXPECT_EQ(settings.listen_secret, "s3cr=t");
  EXPECT_EQ(settings.listen_sources,
            (std::vector<std::string>{"203.0.113.5:27015=main", "203.0.113.5:27016=arena"}));
  EXPECT_EQ(settings.log_dialect, "source");
  EXPECT_TRUE(settings.accept_partial_logs);
  // 0.05 has no exact binary form; the comparison holds because the parsed text and the compiler's
  // literal round to the same nearest double.
  EXPECT_EQ(settings.damage_rating_scale, 0.05);
  EXPECT_EQ(settings.dialect_score_a, (std::vector<std::string>{"flag_held"}));
  // "score_b =" is present but empty, and that clears the list. Leaving the key out would keep the
  // default, Defused_The_Bomb.
  EXPECT_TRUE(settings.dialect_score_b.empty());
  EXPECT_EQ(settings.dialect_penalty,
            (std::vector<std::string>{"Killed_A_Hostage", "Killed_A_Teammate"}));
}

TEST(ConfigFile, EveryKeyIsOptional) {
  // Four ways to set nothing: no text at all, a known group without keys, a comment with an empty
  // group, and a group that is not known. The last still succeeds, as unknown names are not errors
  // and no warnings vector is passed here.
  for (const char *text : {"", "[brindle]\n", "# nothing\n[banned]\n", "[other]\nx = 1\n"}) {
    Settings settings;
    std::string error;
    ASSERT_TRUE(parse_settings(text, &settings, &error)) << text << ": " << error;
    EXPECT_EQ(settings.log_dir, "");
    EXPECT_EQ(settings.identity_mode, 0);
    EXPECT_EQ(settings.min_rate_seconds, 0u);
    EXPECT_EQ(settings.max_log_age_months, 11u);
    EXPECT_TRUE(settings.weapon_awards_enabled);
    EXPECT_TRUE(settings.weapon_weights.empty());
    EXPECT_TRUE(settings.award_weapons.empty());
    EXPECT_TRUE(settings.banned_names.empty());
    EXPECT_TRUE(settings.banned_ids.empty());
    EXPECT_FALSE(settings.platform_ids);
    EXPECT_TRUE(settings.aliases.empty());
    EXPECT_TRUE(settings.bot_names.empty());
    EXPECT_EQ(settings.rank_min_kills, 0u);
    EXPECT_EQ(settings.listen_bind, "0.0.0.0:27500");
    EXPECT_TRUE(settings.listen_secret.empty());
    EXPECT_TRUE(settings.listen_sources.empty());
    EXPECT_EQ(settings.log_dialect, "none");
    EXPECT_FALSE(settings.accept_partial_logs);
    EXPECT_EQ(settings.damage_rating_scale, 0.0);
    // The three dialect lists are the settings here that begin with items in them, so a reader
    // must replace them when the key is given and leave them alone when it is not.
    EXPECT_EQ(settings.dialect_score_a,
              (std::vector<std::string>{"captureblocked", "Planted_The_Bomb", "Rescued_A_Hostage"}));
    EXPECT_EQ(settings.dialect_score_b, (std::vector<std::string>{"Defused_The_Bomb"}));
    EXPECT_EQ(settings.dialect_penalty, (std::vector<std::string>{"Killed_A_Hostage"}));
  }
}

// Covers both sources of failure: lines that are no valid key file, and values that parse as text
// but have the wrong type or range. Either way the message has to lead the user to the line.
TEST(ConfigFile, WrongTypesAndBadLinesAreErrorsThatSayWhere) {
  struct Case {
    const char *text;
    const char *message_part;
  };
  const Case cases[] = {
      {"[brindle]\nidentity_mode = one\n", "[brindle] identity_mode: "},
      {"[brindle]\nidentity_mode = one\n", "line 2: "},
      {"[brindle]\nlog_dir = x\n\n[banned]\n  names=a\n[weapon_weights]\nknife=\n",
       "line 7: [weapon_weights] knife: "},
      {"[brindle]\nmin_rate_seconds = -5\n",
       "line 2: [brindle] min_rate_seconds: Value \u201c-5\u201d is not a whole number from 0 to "
       "4294967295."},
      {"[brindle]\nidentity_mode = -1\n", "[brindle] identity_mode: Value \u201c-1\u201d is not "
                                          "allowed: use 0 (players told apart by name) or 1 (by "
                                          "account id)."},
      {"[report]\nrank_min_kills = -3\n", "line 2: [report] rank_min_kills: "},
      {"[report]\nbot_names = Bot_*\\\n", "line 2: [report] bot_names: "},
      {"[aliases]\nAnn = B\nCid = B;D\n", "line 3: [aliases] Cid: \u201cB\u201d is already"},
      {"[brindle]\nmax_log_age_months = 4294967296\n", "4294967296"},
      {"[brindle]\nmin_rate_seconds = 1.5\n", "[brindle] min_rate_seconds: "},
      {"[brindle]\nweapon_awards_enabled = perhaps\n", "[brindle] weapon_awards_enabled: "},
      {"[weapon_weights]\nrocket = heavy\n", "[weapon_weights] rocket: "},
      // A comment after a value belongs to the value.
      {"[weapon_weights]\nrocket = 1.5 # heavy\n", "[weapon_weights] rocket: "},
      {"[brindle]\nthis line is not a key\n", "line 2: "},
      {"[brindle]\nthis line is not a key\n", "this line is not a key"},
      {"# comment\n\nidentity_mode = 1\n", "line 3: "},
      {"[brindle]\nlog_dialect = Source\n",
       "line 2: [brindle] log_dialect: Value \u201cSource\u201d is not one of \u201cnone\u201d or "
       "\u201csource\u201d."},
      {"[brindle]\nlog_dialect =\n", "[brindle] log_dialect: "},
      {"[brindle]\naccept_partial_logs = 1.0\n", "[brindle] accept_partial_logs: "},
      {"[brindle]\ndamage_rating_scale = -0.5\n",
       "line 2: [brindle] damage_rating_scale: Value \u201c-0.5\u201d is not a finite number of 0 "
       "or more."},
      {"[brindle]\ndamage_rating_scale = inf\n", "is not a finite number of 0 or more."},
      {"[brindle]\ndamage_rating_scale = nan\n", "is not a finite number of 0 or more."},
      {"[brindle]\ndamage_rating_scale = 1e400\n", "[brindle] damage_rating_scale: "},
      {"[brindle]\ndamage_rating_scale = much\n", "[brindle] damage_rating_scale: "},
  };
  for (const Case &c : cases) {
    Settings settings;
    std::string error;
    EXPECT_FALSE(parse_settings(c.text, &settings, &error)) << c.text;
    // Searches for a part instead of comparing the whole, since part of the wording may come from
    // GLib and not from this program.
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << " gave: " << error;
  }
}

// The warnings of parse_settings, one per line.
std::string warnings_of(const std::string &text, Settings *settings) {
  std::string error, joined;
  std::vector<std::string> warnings;
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile in
  // a function that returns a string.
  EXPECT_TRUE(parse_settings(text, settings, &error, &warnings)) << text << ": " << error;
  // The newline after each warning keeps neighbours apart, and a text without warnings gives the
  // empty string.
  for (const std::string &warning : warnings) joined += warning + "\n";
  return joined;
}

// Unknown names must not stop the run, but each has to be reported with its line, and with a
// suggestion only when a known name is near.
TEST(ConfigFile, UnknownGroupsAndKeysAreWarningsThatNameTheNearKnownOne) {
  struct Case {
    const char *text;
    const char *warnings;
  };
  // The limit is two edits. "wepon_awards_enabld" lacks an a and an e, so it gets a suggestion;
  // "min_rate_secs" lacks the three letters "ond" and gets none. "score_c" is one edit from both
  // score_a and score_b, and the expected answer is the one that stands first in kKnownKeys, so
  // reordering that table can change a message.
  const Case cases[] = {
      {kFull, ""},
      {"[brindle]\nidentiy_mode = 1\n",
       "line 2: unknown key \"identiy_mode\" in [brindle]; did you mean \"identity_mode\"?\n"},
      // Case alone, a swap of neighbours, two edits, spaces around the key.
      {"[brindle]\nLOG_DIR = x\n  idnetity_mode=1\nmin_rate_secs = 1\n\n"
       "  wepon_awards_enabld = no\n",
       "line 2: unknown key \"LOG_DIR\" in [brindle]; did you mean \"log_dir\"?\n"
       "line 3: unknown key \"idnetity_mode\" in [brindle]; did you mean \"identity_mode\"?\n"
       "line 4: unknown key \"min_rate_secs\" in [brindle]\n"
       "line 6: unknown key \"wepon_awards_enabld\" in [brindle]; did you mean "
       "\"weapon_awards_enabled\"?\n"},
      // The keys of an unknown group are not named again.
      {"# bans\n[bannd]\nnames = Cheater\n[Listen]\nbind = x\n[zzz]\n",
       "line 2: unknown group [bannd]; did you mean [banned]?\n"
       "line 4: unknown group [Listen]; did you mean [listen]?\n"
       "line 6: unknown group [zzz]\n"},
      // Weights take any weapon's name; other groups only their keys.
      {"[weapon_weights]\nnames = 2\n[banned]\nname = x\nid = y\n[weapon_awards]\nweapon = a\n"
       "[listen]\nsecrets = s\nsource = a\n[brindle]\nplatform_id = true\n",
       "line 4: unknown key \"name\" in [banned]; did you mean \"names\"?\n"
       "line 5: unknown key \"id\" in [banned]; did you mean \"ids\"?\n"
       "line 7: unknown key \"weapon\" in [weapon_awards]; did you mean \"weapons\"?\n"
       "line 9: unknown key \"secrets\" in [listen]; did you mean \"secret\"?\n"
       "line 10: unknown key \"source\" in [listen]; did you mean \"sources\"?\n"
       "line 12: unknown key \"platform_id\" in [brindle]; did you mean \"platform_ids\"?\n"},
      {"[brindle]\nlog_dialekt = source\n[dialect]\nscore_c = x\npenalti = y\n[dialects]\n",
       "line 2: unknown key \"log_dialekt\" in [brindle]; did you mean \"log_dialect\"?\n"
       "line 4: unknown key \"score_c\" in [dialect]; did you mean \"score_a\"?\n"
       "line 5: unknown key \"penalti\" in [dialect]; did you mean \"penalty\"?\n"
       "line 6: unknown group [dialects]; did you mean [dialect]?\n"},
      // Aliases take any name; [report] only its keys.
      {"[aliases]\nAnyone = x\n[report]\nbot_name = B*\nrank_min_kill = 3\n[reports]\n",
       "line 4: unknown key \"bot_name\" in [report]; did you mean \"bot_names\"?\n"
       "line 5: unknown key \"rank_min_kill\" in [report]; did you mean \"rank_min_kills\"?\n"
       "line 6: unknown group [reports]; did you mean [report]?\n"},
      // Settings that read but cannot give a sound report.
      {"# one\n[brindle]\nidentity_mode = 1\n",
       "line 3: identity_mode = 1: every player has the same id without platform_ids: all "
       "players count as one\n"},
      {"[brindle]\nidentity_mode = 1\nplatform_ids = false\n",
       "line 2: identity_mode = 1: every player has the same id without platform_ids: all "
       "players count as one\n"},
      // A group given twice is one group.
      {"[banned]\nnames = a\n[brindle]\n[banned]\nnmaes = b\n",
       "line 5: unknown key \"nmaes\" in [banned]; did you mean \"names\"?\n"},
  };
  for (const Case &c : cases) {
    Settings settings;
    // The whole text is compared, so an extra warning fails the row just as a missing one does.
    EXPECT_EQ(warnings_of(c.text, &settings), c.warnings) << c.text;
  }
  // The run goes on with the default for the misspelt key.
  Settings settings;
  // Called for what it leaves in settings; the warning text itself was checked above. The key
  // after the misspelt one must still be read.
  warnings_of("[brindle]\nidentiy_mode = 1\nlog_dir = x\n", &settings);
  EXPECT_EQ(settings.identity_mode, 0);
  EXPECT_EQ(settings.log_dir, "x");
}

// Keeps the manual, the README and the sample files in step with the table of known keys: renaming
// a key without changing them makes this test fail.
TEST(ConfigFile, TheDocumentedAndSampleConfigurationsHaveNoUnknownKeys) {
  // The example of a documented configuration section: its first block of
  // indented lines (blank lines inside it included).
  struct Documented {
    const char *path;
    // Begins with a newline so that the heading is found only at the start of a line, not where
    // the words occur inside one.
    const char *heading;
  };
  const Documented documented[] = {
      {BRINDLE_SOURCE_DIR "/doc/usage.md", "\n## Configuration\n"},
      {BRINDLE_SOURCE_DIR "/README.md", "\n## Configuration in brief\n"},
  };
  // Shared by all the texts below, so each is read over what the one before left. Only success and
  // warnings are checked, not the values.
  Settings settings;
  for (const Documented &d : documented) {
    SCOPED_TRACE(d.path);
    gchar *page = nullptr;
    ASSERT_TRUE(g_file_get_contents(d.path, &page, nullptr, nullptr));
    // The copy is made before g_free, because the buffer from g_file_get_contents belongs to the
    // caller and is gone after it.
    std::string text = page, example;
    g_free(page);
    size_t at = text.find(d.heading);
    // Has to stop the test, not just note a failure: substr with npos as its start throws.
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(text.substr(at));
    for (std::string line; std::getline(in, line);) {
      // Four spaces mark a code block in Markdown. They are cut off so that the rest reads as a
      // key file; blank lines match neither branch and are dropped, so the line numbers in a
      // warning count only the lines kept.
      if (line.rfind("    ", 0) == 0) {
        example += line.substr(4) + "\n";
      } else if (!example.empty() && !line.empty()) {
        // Text before the example is skipped because example is still empty; the first unindented
        // line after it ends the block, so later examples under the same heading are not mixed in.
        break;
      }
    }
    // An empty or wrong block would also parse without warnings, so this makes sure that a real
    // configuration was found.
    ASSERT_NE(example.find("[banned]"), std::string::npos) << example;
    EXPECT_EQ(warnings_of(example, &settings), "") << example;
  }

  for (const char *path :
       {BRINDLE_SOURCE_DIR "/samples/brindle.ini", BRINDLE_SOURCE_DIR "/doc/examples/brindle.ini"}) {
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(brindle::load_settings(path, &settings, &error, &warnings)) << path << error;
    // warnings[0] is evaluated only when the check fails, and then the vector is not empty.
    EXPECT_TRUE(warnings.empty()) << path << ": " << warnings[0];
  }
}

TEST(ConfigFile, NumbersIgnoreTheUsersLocale) {
  // Under a locale with a decimal comma the weight still reads as 1.5.
  const char *chosen = nullptr;
  // setlocale returns null for a locale that is not installed and changes nothing, so the loop
  // settles on the first name this machine has.
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if ((chosen = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  }
  Settings settings;
  std::string error;
  // The result is kept in a variable so that the locale can be put back before an ASSERT may leave
  // the test; the locale belongs to the whole process and would otherwise reach later tests.
  bool ok = parse_settings("[weapon_weights]\nrocket = 1.5\n", &settings, &error);
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(settings.weapon_weights.size(), 1u);
  EXPECT_EQ(settings.weapon_weights[0].second, 1.5) << (chosen ? chosen : "C");
}

TEST(ConfigFile, MissingFileIsAnError) {
  testing_support::TempDir dir;
  Settings settings;
  std::string error;
  // The error has to name the file, since there is no line or key to point to.
  EXPECT_FALSE(brindle::load_settings(dir.path + "/none.ini", &settings, &error));
  EXPECT_NE(error.find("none.ini"), std::string::npos) << error;
  std::string path = dir.write("ok.ini", "[brindle]\nlog_dir = x\n");
  // The same objects are used again after the failure, so a failed load must not keep a later one
  // from working.
  ASSERT_TRUE(brindle::load_settings(path, &settings, &error)) << error;
  EXPECT_EQ(settings.log_dir, "x");
}

}  // namespace

namespace {

TEST(ConfigFile, ServersInTheirOrderAndTheSitesPeriods) {
  Settings settings;
  std::string error;
  std::vector<std::string> warnings;
  // The names are deliberately out of alphabetical order, so sorting them would be noticed. In the
  // periods the second 2w is dropped and the first keeps its place: 2w;7d;2w;1m becomes 2w, 7d,
  // 1m.
  ASSERT_TRUE(parse_settings("[servers]\nzeta = /logs/z\nalpha = /logs/a\nmid-1_x.y = m\n"
                             "[site]\nperiods = 2w;7d;2w;1m\n",
                             &settings, &error, &warnings))
      << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(settings.servers, (std::vector<std::pair<std::string, std::string>>{
                                  {"zeta", "/logs/z"}, {"alpha", "/logs/a"}, {"mid-1_x.y", "m"}}));
  EXPECT_EQ(settings.site_periods, (std::vector<std::string>{"2w", "7d", "1m"}));

  Settings defaults;
  ASSERT_TRUE(parse_settings("[site]\n", &defaults, &error));
  EXPECT_EQ(defaults.site_periods, (std::vector<std::string>{"7d", "30d"}));
  EXPECT_TRUE(defaults.servers.empty());
  // An empty list is a choice of its own: without the key the periods are 7d and 30d, with
  // "periods =" there are none.
  Settings none;
  ASSERT_TRUE(parse_settings("[site]\nperiods =\n", &none, &error));
  EXPECT_TRUE(none.site_periods.empty());

  struct Bad {
    const char *text;
    const char *message;
  };
  // A server's name becomes a folder of the site, hence no slash and no dot in front. A period is
  // a count with a unit, so neither a word nor a calendar date will do.
  const Bad bad[] = {
      {"[servers]\n.hidden = /x\n", "line 2: [servers] .hidden: a server's name is made of"},
      {"[servers]\na/b = /x\n", "line 2: [servers] a/b: a server's name"},
      {"[servers]\nmain =\n", "line 2: [servers] main: the folder is empty"},
      {"[site]\nperiods = 7d;today\n",
       "line 2: [site] periods: \u201ctoday\u201d is not a period; give Nd, Nw or Nm"},
      {"[site]\nperiods = 2026-01-01\n", "line 2: [site] periods: \u201c2026-01-01\u201d is not"},
  };
  for (const Bad &b : bad) {
    Settings s;
    EXPECT_FALSE(parse_settings(b.text, &s, &error)) << b.text;
    // rfind with position 0 tests whether the message begins with the text, so group, key and line
    // must come first.
    EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
  }
}

// [site] base_url: an http or https address with a host, kept ending in
// "/"; anything else is an error that names the key and the line.
TEST(ConfigFile, TheSitesBaseUrl) {
  struct Good {
    const char *value;
    const char *kept;
  };
  // The slash is added only where it is missing, so page names can be appended directly. The rest
  // is kept as written: the capitals of HTTPS and the %20 are not normalized.
  const Good good[] = {
      {"https://stats.example.org/", "https://stats.example.org/"},
      {"https://stats.example.org", "https://stats.example.org/"},
      {"http://10.0.0.5:8080/league/spring", "http://10.0.0.5:8080/league/spring/"},
      {"HTTPS://Example.org/a%20b/", "HTTPS://Example.org/a%20b/"},
  };
  for (const Good &g : good) {
    Settings settings;
    std::string error;
    ASSERT_TRUE(parse_settings(std::string("[site]\nbase_url = ") + g.value + "\n", &settings,
                               &error))
        << g.value << ": " << error;
    EXPECT_EQ(settings.site_base_url, g.kept);
  }
  Settings unset;
  std::string error;
  // An empty value is accepted and means the same as no base_url.
  ASSERT_TRUE(parse_settings("[site]\nbase_url =\n", &unset, &error)) << error;
  EXPECT_EQ(unset.site_base_url, "");
  // Among the refused values are a missing scheme or host, other schemes, a user part, a query, a
  // fragment, a space, quotes, angle brackets and a letter outside ASCII, here given as its two
  // UTF-8 bytes.
  for (const char *bad : {"stats.example.org", "/league/", "ftp://example.org/", "https://",
                          "https:///path", "https://user:pw@example.org/", "https://example.org/?a=1",
                          "https://example.org/#top", "https://example.org/a b",
                          "https://example.org/\"onload=\"x", "https://example.org/<b>",
                          "https://ex\xC3\xA4mple.org/", "javascript:alert(1)"}) {
    Settings s;
    EXPECT_FALSE(parse_settings(std::string("[site]\nbase_url = ") + bad + "\n", &s, &error))
        << bad;
    EXPECT_EQ(error.rfind("line 2: [site] base_url: ", 0), 0u) << bad << ": " << error;
    // A refused address must not be left in the settings, even though the call has already
    // reported the error.
    EXPECT_EQ(s.site_base_url, "") << bad;
  }
}

}  // namespace
