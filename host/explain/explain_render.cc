// explain_render.cc: the text and JSON forms of `brindle explain`.
#include "host/explain/explain_render.h"

#include <cstring>
#include <ctime>

#include "host/report/event_names.h"
#include "host/report/json_writer.h"
#include "host/report/text_table.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// Turns a finished Explanation into the command's two outputs: a text page with aligned tables,
// and a JSON document. Both walk the same data and keep nothing between calls. The text passes
// names through safe(), rounds values to two decimals and writes "-" where something is absent;
// the JSON hands strings and doubles to JsonWriter as they are and writes null instead. Small
// helpers build one cell or one JSON fragment each, and the two render functions fix the order in
// which these appear.
std::string safe(const std::string &text) { return terminal_safe(text.data(), text.size()); }

// A code without a name still gets a label, such as "code 250", so that a table cell or a key of
// the JSON totals is not left blank.
std::string event_name(gint32 code) {
  const char *name = event_code_name(code);
  return name != nullptr ? name : format_text("code %d", code);
}

// "-" stands both for a change without a time and for a time that localtime_r cannot convert.
std::string local_time_seconds(bool has_time, gint32 calendar_time) {
  if (!has_time) return "-";
  std::time_t t = calendar_time;
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return "-";
  // The text takes 19 characters and the closing zero: a 32-bit time stays between 1901 and 2038,
  // so the year has four digits.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// Compares representations, not numbers: a NaN equals itself here, and 0.0 differs from -0.0, the
// reverse of what == says.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string signed_amount(double delta) { return format_text("%+.2f", delta); }

// "1000.00 → 1010.00 (+10.00)"; a value left as it was reads "(±0)".
std::string movement(double before, double after) {
  std::string out = format_text("%.2f \u2192 %.2f", before, after);
  // A move too small for two decimals stays apart from none: 1000 to 1000.001 reads "(+0.00)",
  // while an untouched value reads "(±0)".
  out += same_bits(before, after) ? " (\u00b10)" : " (" + signed_amount(after - before) + ")";
  return out;
}

std::string others_cell(const std::vector<std::string> &others) {
  std::string out;
  for (const std::string &key : others) {
    if (!out.empty()) out += ", ";
    out += safe(key);
  }
  return out.empty() ? "-" : out;
}

// The weight appears only behind a weapon, and %g drops idle zeros: 1.5 gives "×1.5" and 2.0 gives
// "×2".
std::string weapon_cell(const ExplainChange &change) {
  if (!change.has_weapon) return "-";
  std::string out = safe(change.weapon);
  if (change.has_weight) out += format_text(" \u00d7%g", change.weight);
  return out;
}

// With no default label, a compiler that checks enum switches can point out a reason that has no
// words; the empty string after the switch covers a number outside the enum.
const char *reason_words(int reason) {
  switch (static_cast<UnchangedReason>(reason)) {
    case UnchangedReason::kNoRule: return "no rating rule for the event";
    case UnchangedReason::kPlayerMissing: return "player missing";
    case UnchangedReason::kSamePlayer: return "one name on both sides";
    case UnchangedReason::kBanned: return "banned";
    case UnchangedReason::kNotMoved: return "the rule moves another player";
    case UnchangedReason::kNothingMoved: return "the amount came to nothing";
  }
  return "";
}

// A blank line, the title, then the table or "(none)".
void section(std::string *out, const char *title, const TextTable &table, size_t width) {
  *out += '\n';
  *out += title;
  *out += '\n';
  *out += table.row_count() == 0 ? std::string("  (none)\n") : table.render(width);
}

// Writes its own key first, so it may be called only while an object is open, and the caller must
// not write the key as well.
void value_pair(JsonWriter *json, const char *name, double skill, double weighted_skill) {
  json->key(name);
  json->begin_object();
  json->key("skill");
  json->double_value(skill);
  json->key("weighted_skill");
  json->double_value(weighted_skill);
  json->end_object();
}

// The position carries the meaning: element 0 is the value before the change, element 1 the value
// after it.
void before_after(JsonWriter *json, const char *name, double before, double after) {
  json->key(name);
  json->begin_array();
  json->double_value(before);
  json->double_value(after);
  json->end_array();
}

void json_string(JsonWriter *json, const std::string &text) {
  json->string_value(text.data(), text.size());
}

}  // namespace

// The same role reads differently per event: kActor is "killer" for a kill and "reviver" for
// EVENT_PAIR. In the two-sided events every role but kActor counts as the other side, and codes
// without a case, such as suicides, give "player".
const char *explain_role_word(gint32 code, RatingRole role) {
  switch (code) {
    case EVENT_KILL:
    case EVENT_TEAMKILL: return role == RatingRole::kActor ? "killer" : "victim";
    case EVENT_DAMAGE: return role == RatingRole::kActor ? "attacker" : "target";
    case EVENT_PAIR: return role == RatingRole::kActor ? "reviver" : "revived";
    case EVENT_SCORE_B: return "scorer";
    case EVENT_TRIO_A:
    case EVENT_TRIO_C:
      return role == RatingRole::kActor    ? "first"
             : role == RatingRole::kSecond ? "second"
                                           : "third";
    default: return "player";
  }
}

// Only the two tables receive `width`; the header and the closing counts are written in full
// however narrow the terminal is.
std::string render_explain_text(const Explanation &e, size_t width) {
  std::string out = "brindle explain: " + safe(e.key) + '\n';
  out += "  display name  " + (e.has_display_name ? safe(e.display_name) : "-") + '\n';
  out += "  start         " +
         (e.has_start ? format_text("skill %.2f  weighted skill %.2f", e.start_skill,
                                    e.start_weighted_skill)
                      : std::string("- (no starting values recorded)")) +
         '\n';
  out += format_text("  final         skill %.2f  weighted skill %.2f\n", e.final_skill,
                     e.final_weighted_skill);
  out += format_text("  changes       %" G_GUINT64_FORMAT, e.change_count);
  // change_count covers the whole run while `changes` may hold just its tail: six changes with two
  // kept read "6 (the last 2 below)".
  if (e.changes.size() < e.change_count) {
    out += format_text(" (the last %zu below)", e.changes.size());
  }
  out += '\n';

  TextTable table({{"Time", false, true},
                   {"File:line", false, true},
                   {"Event", false},
                   {"Role", false},
                   {"Others", false},
                   {"Weapon", false},
                   {"Skill", false},
                   {"Weighted skill", false}});
  for (const ExplainChange &c : e.changes) {
    // The cells must follow the order of the columns declared above. The text shows other_names
    // only; the JSON gives `others` beside them.
    table.add_row({local_time_seconds(c.has_time, c.time),
                   safe(c.file) + format_text(":%u", c.line), event_name(c.code),
                   explain_role_word(c.code, c.role), others_cell(c.other_names), weapon_cell(c),
                   movement(c.skill_before, c.skill_after),
                   movement(c.weighted_skill_before, c.weighted_skill_after)});
  }
  section(&out, "Changes, oldest first", table, width);

  TextTable totals({{"Event", false},
                    {"Role", false},
                    {"Changes", true},
                    {"Skill", true},
                    {"Weighted skill", true}});
  // Split by role, so a player who both killed and died gets two EVENT_KILL rows, one as killer
  // and one as victim.
  for (const ExplainTotal &t : e.totals_by_role) {
    totals.add_row({event_name(t.code), explain_role_word(t.code, t.role),
                    format_text("%" G_GUINT64_FORMAT, t.changes), signed_amount(t.skill),
                    signed_amount(t.weighted_skill)});
  }
  section(&out, "Total change by event", totals, width);

  out += format_text("\nEvents that named the player and changed nothing: %" G_GUINT64_FORMAT "\n",
                     e.unchanged_count);
  // The loop number is both the index into `unchanged` and the enum value. The longest wording has
  // 29 characters, so padding to 32 keeps the counts in one column.
  for (int reason = 0; reason < kUnchangedReasons; reason++) {
    if (e.unchanged[reason] == 0) continue;
    out +=
        format_text("  %-32s %" G_GUINT64_FORMAT "\n", reason_words(reason), e.unchanged[reason]);
  }
  return out;
}

std::string render_explain_json(const Explanation &e) {
  JsonWriter json;
  json.begin_object();
  json.key("player");
  json_string(&json, e.key);
  json.key("display_name");
  if (e.has_display_name) {
    json_string(&json, e.display_name);
  } else {
    json.null_value();
  }
  // value_pair writes the key "start" itself; the null branch has to write it by hand, or the null
  // would have no key.
  if (e.has_start) {
    value_pair(&json, "start", e.start_skill, e.start_weighted_skill);
  } else {
    json.key("start");
    json.null_value();
  }
  json.key("changes");
  json.begin_array();
  for (const ExplainChange &c : e.changes) {
    json.begin_object();
    json.key("file");
    json_string(&json, c.file);
    json.key("line");
    json.uint_value(c.line);
    json.key("time");
    // The stored number goes out as it is, so unlike the text it does not depend on the local time
    // zone.
    if (c.has_time) {
      json.int_value(c.time);
    } else {
      json.null_value();
    }
    json.key("code");
    json.int_value(c.code);
    json.key("event");
    json.string_value(event_code_name(c.code));
    // The general role name, such as "actor", and not the text's word for the event, such as
    // "killer".
    json.key("role");
    json.string_value(rating_role_name(c.role));
    json.key("others");
    json.begin_array();
    for (const std::string &key : c.others) json_string(&json, key);
    json.end_array();
    json.key("other_names");
    json.begin_array();
    for (const std::string &name : c.other_names) json_string(&json, name);
    json.end_array();
    json.key("weapon");
    if (c.has_weapon) {
      json_string(&json, c.weapon);
    } else {
      json.null_value();
    }
    json.key("weight");
    if (c.has_weight) {
      json.double_value(c.weight);
    } else {
      json.null_value();
    }
    before_after(&json, "skill", c.skill_before, c.skill_after);
    before_after(&json, "weighted_skill", c.weighted_skill_before, c.weighted_skill_after);
    json.end_object();
  }
  json.end_array();
  json.key("totals");
  json.begin_object();
  // Keyed by the event alone, which is why the totals by code are used: those by role would repeat
  // a key for a player seen on both sides of an event.
  for (const ExplainTotal &t : e.totals_by_code) {
    value_pair(&json, event_name(t.code).c_str(), t.skill, t.weighted_skill);
  }
  json.end_object();
  value_pair(&json, "final", e.final_skill, e.final_weighted_skill);
  json.key("unchanged");
  json.begin_object();
  json.key("events");
  json.uint_value(e.unchanged_count);
  // Reasons with a count of zero are written too, unlike in the text, so the set of keys is the
  // same for every player.
  for (int reason = 0; reason < kUnchangedReasons; reason++) {
    json.key(unchanged_reason_name(static_cast<UnchangedReason>(reason)));
    json.uint_value(e.unchanged[reason]);
  }
  json.end_object();
  json.end_object();
  return json.text() + "\n";
}

}  // namespace brindle
