// explain_test.cc: one player's changes, one rule per row of small logs,
// the last-N ring, and the text and JSON forms of hostile names.
#include "host/explain/explanation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/explain/explain_render.h"
#include "host/platform/host_layer.h"
#include "host/report/event_names.h"
#include "host/report/json_check.h"
#include "host/text/terminal_text.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

// Runs small made-up logs through the engine with an ExplainCollector attached, and checks what it
// gathered and how it is rendered. explain() does one whole run: it writes the log to a temporary
// folder, sets up the plug-ins, subscribes and installs the observers, generates the tree and
// finishes the collector before freeing it. describe() and unchanged_of() flatten the result into
// short strings, so a table row can state a rule's full outcome. The last tests fill an
// Explanation by hand to reach missing and huge values directly.
std::string exact(double value) {
  char buffer[40];
  // Seventeen significant digits tell any two different doubles apart, while a value such as
  // 1000.5 still prints as just that.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// "EVENT_KILL actor [Bob] rocket x1.5 t+1 1000->1010 / 1000->1015"
std::string describe(const brindle::ExplainChange &c) {
  // Absent parts leave no trace: a grenade without a weight reads "grenade t+1", with no "x"
  // between, so a weight that should not be there fails the comparison.
  std::string out = std::string(brindle::event_code_name(c.code)) + " " +
                    brindle::rating_role_name(c.role) + " [";
  for (size_t i = 0; i < c.others.size(); i++) out += (i ? "," : "") + c.others[i];
  out += "]";
  if (c.has_weapon) out += " " + c.weapon;
  if (c.has_weight) out += " x" + exact(c.weight);
  // Suicides and penalties convert no time of their own.
  out += c.has_time ? " t+" + std::to_string(c.time - testing_support::base_time()) : " -";
  return out + " " + exact(c.skill_before) + "->" + exact(c.skill_after) + " / " +
         exact(c.weighted_skill_before) + "->" + exact(c.weighted_skill_after);
}

// Lists only the reasons that occurred, in enum order, and is empty when there were none. An
// expected "banned=1" therefore also says that every other count is zero.
std::string unchanged_of(const brindle::Explanation &e) {
  std::string out;
  for (int i = 0; i < brindle::kUnchangedReasons; i++) {
    if (e.unchanged[i] == 0) continue;
    if (!out.empty()) out += " ";
    out += brindle::unchanged_reason_name(static_cast<brindle::UnchangedReason>(i)) +
           std::string("=") + std::to_string(e.unchanged[i]);
  }
  return out;
}

// `found` stays false when the engine gives no tree, so a test that asserts it stops before it
// reads an empty explanation.
struct Explained {
  bool found = false;
  brindle::Explanation explanation;
};

// Runs the engine over one log of `bodies` (a line a second from the base
// time) with the samples' rocket weight and ban, watching `player`.
Explained explain(const std::vector<std::string> &bodies, const std::string &player,
                  gint32 mode = 0, unsigned top = 0) {
  std::time_t t = testing_support::base_time();
  std::string log = testing_support::log_start(t);
  for (size_t i = 0; i < bodies.size(); i++) {
    log += testing_support::line(t + static_cast<std::time_t>(i) + 1, bodies[i]);
  }
  TempDir dir;
  dir.write("L0615000.log", log);
  Plugins plugins;
  // The rule rows count on these two settings: a kill of Cheater is reported as banned, and the
  // rocket's weight turns a move of 10 into a weighted one of 15.
  brindle::host_ban_name("Cheater");
  brindle::host_set_weapon_weight("rocket", 1.5);
  plugins.config.identity_mode = mode;
  Explained run;
  brindle::ExplainCollector collector(player, top);
  // Declared after `plugins` and `collector`, and so destroyed before them: its destructor
  // restores plugins.config, which must still exist then.
  brindle::Observers observers;
  // Subscribing comes before install, and install before the engine runs, the same order as in the
  // commands.
  collector.subscribe_to(&observers);
  std::string error;
  EXPECT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
  GameStats *stats = plugins.generate(dir.path);
  // An EXPECT and a return by hand, because the ASSERT macros work only in functions that return
  // void.
  EXPECT_NE(stats, nullptr);
  if (stats == nullptr) return run;
  // The collector reads the tree here, so this has to come before the tree is freed.
  run.found = collector.finish(stats, &run.explanation);
  plugins.free(stats);
  return run;
}

// Names Ann without moving her rating, which pushes the changes that follow one line down.
const char kAnnEnters[] = "\"Ann<Red>\" entered the game";

// `rule` only labels failures and `player` is the key to watch, a name in mode 0 and an id in mode
// 1. `changes` holds describe() strings and `unchanged` the string of unchanged_of().
struct RuleRow {
  const char *rule;
  gint32 mode;
  std::vector<std::string> bodies;
  const char *player;
  std::vector<std::string> changes;
  const char *unchanged;
};

// The values follow from the rating's rules with every player at 1000.0.
TEST(Explain, EachRuleShowsItsChange) {
  // Several logs appear twice, watched from different sides: one rocket kill gives Ann +10 and
  // +15, and Bob -10 and -15. A row with no changes must name its reason instead, so an event that
  // is silently lost fails as well.
  const RuleRow rows[] = {
      {"enemy kill, weighted by the rocket",
       0,
       {"\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\""},
       "Ann",
       {"EVENT_KILL actor [Bob] rocket x1.5 t+1 1000->1010 / 1000->1015"},
       ""},
      {"enemy kill, seen by the victim",
       0,
       {"\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\""},
       "Bob",
       {"EVENT_KILL second [Ann] rocket x1.5 t+1 1000->990 / 1000->985"},
       ""},
      {"friendly kill: the killer loses d1 on both values",
       0,
       {"\"Ann<Red>\" killed \"Bob<Red>\" with \"rocket\""},
       "Ann",
       {"EVENT_KILL actor [Bob] rocket x1.5 t+1 1000->990 / 1000->990"},
       ""},
      {"friendly kill: the victim keeps its values",
       0,
       {"\"Ann<Red>\" killed \"Bob<Red>\" with \"rocket\""},
       "Bob",
       {},
       "not_moved=1"},
      {"teamkill: the weapon has no weight",
       0,
       {"\"Ann<Red>\" teamkilled \"Bob<Red>\" with \"grenade\""},
       "Ann",
       {"EVENT_TEAMKILL actor [Bob] grenade t+1 1000->990 / 1000->990"},
       ""},
      {"damage moves the skill alone",
       0,
       {"\"Ann<Red>\" hurt \"Bob<Blue>\" for 30.0"},
       "Ann",
       {"EVENT_DAMAGE actor [Bob] t+1 1000->1002 / 1000->1000"},
       ""},
      {"first three-player event",
       0,
       {"\"Ann<Red>\" assisted \"Bob<Red>\" killing \"Cid<Blue>\""},
       "Ann",
       {"EVENT_TRIO_A actor [Bob,Cid] t+1 1000->1005 / 1000->1005"},
       ""},
      {"first three-player event, seen by the third player",
       0,
       {"\"Ann<Red>\" assisted \"Bob<Red>\" killing \"Cid<Blue>\""},
       "Cid",
       {},
       "not_moved=1"},
      {"second three-player event",
       0,
       {"\"Ann<Red>\" repairing \"Bob<Red>\" under fire of \"Cid<Blue>\""},
       "Ann",
       {"EVENT_TRIO_C actor [Bob,Cid] t+1 1000->1005 / 1000->1000"},
       ""},
      {"pair event",
       0,
       {"\"Ann<Red>\" revived \"Bob<Red>\""},
       "Ann",
       {"EVENT_PAIR actor [Bob] t+1 1000->1000.5 / 1000->1000"},
       ""},
      {"suicide",
       0,
       {"\"Ann<Red>\" committed suicide with \"world\""},
       "Ann",
       {"EVENT_SUICIDE actor [] - 1000->998 / 1000->998"},
       ""},
      {"penalty",
       0,
       {"\"Ann<Red>\" endangered hostages"},
       "Ann",
       {"EVENT_PENALTY_A actor [] - 1000->980 / 1000->980"},
       ""},
      {"score",
       0,
       {"\"Ann<Red>\" completed objective \"flag\""},
       "Ann",
       {"EVENT_SCORE_B actor [] t+1 1000->1020 / 1000->1020"},
       ""},
      {"banned victim: no entry",
       0,
       {"\"Ann<Red>\" killed \"Cheater<Blue>\" with \"rocket\""},
       "Ann",
       {},
       "banned=1"},
      {"identity mode 1: filed under the id",
       1,
       {"\"Ann<Red>\" committed suicide with \"world\"",
        "\"Ann<Red>\" assisted \"Bob<Red>\" killing \"Cid<Blue>\""},
       "40417",
       {"EVENT_SUICIDE actor [] - 1000->998 / 1000->998"},
       "player_missing=1"},
  };
  // Each row has its own log folder, plug-ins and run, so every player starts at 1000 again and no
  // row depends on the one before it.
  for (const RuleRow &row : rows) {
    Explained run = explain(row.bodies, row.player, row.mode);
    ASSERT_TRUE(run.found) << row.rule;
    const brindle::Explanation &e = run.explanation;
    std::vector<std::string> seen;
    for (const auto &change : e.changes) seen.push_back(describe(change));
    EXPECT_EQ(seen, row.changes) << row.rule;
    EXPECT_EQ(unchanged_of(e), row.unchanged) << row.rule;
    EXPECT_TRUE(e.has_start) << row.rule;
    EXPECT_EQ(e.start_skill, 1000.0) << row.rule;
    // Ties the final value to the list: the suicide row must end at 998, and a row without changes
    // must end where it started.
    double last = e.changes.empty() ? 1000.0 : e.changes.back().skill_after;
    EXPECT_EQ(e.final_skill, last) << row.rule;
    for (const auto &change : e.changes) {
      EXPECT_EQ(change.file, "L0615000.log") << row.rule;
      EXPECT_EQ(change.line, 2u) << row.rule;  // the first line after the log's start
    }
  }
}

// Thirty-five penalties take 1000.0 below 500.0; the next one reads a value
// below the floor and resets it to exactly 500.0 instead of decaying it.
TEST(Explain, ValueBelowTheFloorIsReset) {
  std::vector<std::string> bodies(36, "\"Ann<Red>\" endangered hostages");
  Explained run = explain(bodies, "Ann");
  ASSERT_TRUE(run.found);
  const auto &changes = run.explanation.changes;
  ASSERT_EQ(changes.size(), 36u);
  // Indexes start at 0, so changes[34] is the 35th penalty. Each one takes two percent: 34 of them
  // leave about 503.1 and 35 about 493.1, the first value under the floor.
  EXPECT_LT(changes[34].skill_after, 500.0);
  EXPECT_GT(changes[33].skill_after, 500.0);
  EXPECT_LT(changes[35].skill_before, 500.0);
  // Exact equality is right here, because the reset sets the value instead of multiplying it.
  EXPECT_EQ(changes[35].skill_after, 500.0);
  EXPECT_EQ(changes[35].weighted_skill_after, 500.0);
  EXPECT_EQ(changes[35].line, 37u);
}

// --top N keeps the last N, oldest first; counts and totals take them all.
TEST(Explain, TopKeepsTheLastChangesInOrder) {
  std::vector<std::string> bodies(7, "\"Ann<Red>\" committed suicide with \"world\"");
  bodies[0] = kAnnEnters;
  // The sizes cover no limit (0), the smallest ring, one that wraps, one that is exactly full, and
  // one larger than the six changes.
  for (unsigned top : {0u, 1u, 2u, 6u, 9u}) {
    Explained run = explain(bodies, "Ann", 0, top);
    ASSERT_TRUE(run.found);
    const brindle::Explanation &e = run.explanation;
    EXPECT_EQ(e.change_count, 6u);
    size_t kept = top == 0 || top > 6 ? 6 : top;
    ASSERT_EQ(e.changes.size(), kept) << top;
    for (size_t i = 0; i < kept; i++) {
      // With two kept, the expected lines are 7 and 8. A ring read from the wrong slot would give
      // the right set in the wrong order.
      EXPECT_EQ(e.changes[i].line, 9 - kept + i) << top;  // lines 3 to 8
      if (i > 0) {
        // Neighbours must join up: each change starts from the value that the previous one left.
        EXPECT_EQ(e.changes[i].skill_before, e.changes[i - 1].skill_after) << top;
      }
    }
    EXPECT_EQ(e.changes.back().skill_after, e.final_skill);
    ASSERT_EQ(e.totals_by_code.size(), 1u);
    EXPECT_EQ(e.totals_by_code[0].changes, 6u);
    // The total is a sum of differences, which may round otherwise than the one subtraction on the
    // right, hence the tolerance.
    EXPECT_NEAR(e.totals_by_code[0].skill, e.final_skill - 1000.0, 1e-9);
  }
}

// Keys are compared with their case: the log has "Ann", so "ann" finds nobody.
TEST(Explain, UnknownKeyIsNotFound) {
  Explained run = explain({"\"Ann<Red>\" committed suicide with \"world\""}, "ann");
  EXPECT_FALSE(run.found);
}

// A name with a control byte, an escape sequence and a byte that is no
// UTF-8: terminal-safe in the text, its exact bytes in the JSON.
TEST(Explain, HostileNamesAreSafeInTextAndExactInJson) {
  // A hex escape takes in every hex digit after it; here an "n", a "[" and the end of the string
  // stop the three. The same bytes serve as the name in the log and as the key to find.
  const std::string hostile = "A\x01n\x1b[2Jn\xff";
  Explained run =
      explain({"\"" + hostile + "<Red>\" killed \"Bob<Blue>\" with \"rocket\""}, hostile);
  ASSERT_TRUE(run.found);
  std::string text = brindle::render_explain_text(run.explanation);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x01'), std::string::npos);
  EXPECT_EQ(text.find('\xff'), std::string::npos);
  // The line break at the end pins the whole header line, so nothing may follow the escaped name.
  EXPECT_NE(text.find("brindle explain: A\\x01n\\x1b[2Jn\\xff\n"), std::string::npos) << text;
  for (const char *part :
       {"2026-06-15 12:00:01 L0615000.log:2", "EVENT_KILL", "killer", "Bob", "rocket \u00d71.5",
        "1000.00 \u2192 1010.00 (+10.00)", "1000.00 \u2192 1015.00 (+15.00)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }

  std::string json = brindle::render_explain_json(run.explanation);
  EXPECT_EQ(json.rfind("{\"player\":\"A\\u0001n\\u001b[2Jn\\u00ff\",", 0), 0u) << json;
  std::string flat;
  ASSERT_TRUE(json_check::flatten(json, &flat)) << flat;
  // The entries in braces list an object's keys in the order written, so a key that is added,
  // dropped or moved fails here even if its value is right. In skill[1] the 1 picks the value
  // after the change.
  for (const char *line :
       {" {player,display_name,start,changes,totals,final,unchanged}", "changes [1]",
        "changes[0] {file,line,time,code,event,role,others,other_names,weapon,weight,skill,"
        "weighted_skill}",
        "changes[0].file = \"L0615000.log\"", "changes[0].line = 2", "changes[0].code = 19",
        "changes[0].event = \"EVENT_KILL\"", "changes[0].role = \"actor\"",
        "changes[0].others[0] = \"Bob\"", "changes[0].weapon = \"rocket\"",
        "changes[0].weight = 1.5", "changes[0].skill[1] = 1010.0",
        "changes[0].weighted_skill[1] = 1015.0", "totals.EVENT_KILL.skill = 10.0",
        "final.weighted_skill = 1015.0", "start.skill = 1000.0", "unchanged.events = 0"}) {
    EXPECT_TRUE(json_check::has_line(flat, line)) << line << "\n" << flat;
  }
  EXPECT_TRUE(json_check::has_line(
      flat, "changes[0].time = " + std::to_string(testing_support::base_time() + 1)));
}

TEST(Explain, NoStartAndNoTimeAreNull) {
  brindle::Explanation e;
  // Only the key, the code and the file are filled in; the has_ flags keep their defaults, and the
  // renderers must then write null or "-".
  e.key = "Ann";
  brindle::ExplainChange change;
  change.code = EVENT_SUICIDE;
  change.file = "a.log";
  e.changes.push_back(change);
  std::string flat;
  ASSERT_TRUE(json_check::flatten(brindle::render_explain_json(e), &flat)) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "start = null"));
  EXPECT_TRUE(json_check::has_line(flat, "display_name = null"));
  EXPECT_TRUE(json_check::has_line(flat, "changes[0].time = null"));
  EXPECT_TRUE(json_check::has_line(flat, "changes[0].weapon = null"));
  EXPECT_TRUE(json_check::has_line(flat, "changes[0].weight = null"));
  std::string text = brindle::render_explain_text(e);
  EXPECT_NE(text.find("\n  start         - "), std::string::npos) << text;
  // The dash is padded to the four letters of the heading "Time", and one space parts the columns,
  // which makes four spaces. The line number was left at 0.
  EXPECT_NE(text.find("\n-    a.log:0 "), std::string::npos) << text;
}

// A damage amount from a hostile log can make a value of 300 digits; the
// header shows it whole.
TEST(Explain, HugeValuesAreWrittenWhole) {
  brindle::Explanation e;
  e.key = "Ann";
  brindle::ExplainChange change;
  change.code = EVENT_DAMAGE;
  change.skill_before = 1000.0;
  change.skill_after = 1e300;
  e.changes.push_back(change);
  e.final_skill = 1e300;
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.2f", 1e300);
  // Checks the yardstick itself: 1e300 has 301 digits before the point, and with ".00" the text
  // takes 304 characters, well within the buffer.
  ASSERT_GT(std::strlen(digits), 300u);
  // Without a width nothing may be cut, neither in the header nor in the table.
  std::string text = brindle::render_explain_text(e);
  EXPECT_NE(text.find(std::string("  final         skill ") + digits + "  "), std::string::npos)
      << text;
  // Off a terminal the table's cell is whole too; on one it is cut to fit,
  // marked by a '~', and the file:line column stays whole.
  EXPECT_NE(text.find(std::string("1000.00 \u2192 ") + digits), std::string::npos) << text;
  // With its line number this cell takes 40 of the 100 columns, so the room has to come from the
  // other columns, above all from the huge value.
  e.changes[0].file = "logs/L20251103_a_long_file_name.log";
  e.changes[0].line = 1291;
  std::string fitted = brindle::render_explain_text(e, 100);
  EXPECT_NE(fitted.find("logs/L20251103_a_long_file_name.log:1291 "), std::string::npos) << fitted;
  EXPECT_NE(fitted.find("~"), std::string::npos) << fitted;
  // Starts at the table's title, because the header above it holds the 301 digits uncut and would
  // break the limit.
  std::istringstream rows(fitted.substr(fitted.find("\nChanges")));
  for (std::string row; std::getline(rows, row);) {
    // Measured in display columns and not in bytes, since the arrows take several bytes each.
    EXPECT_LE(brindle::display_width(row), 100u) << row;
  }
}

}  // namespace
