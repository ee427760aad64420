// report_text.cc: the text report for a terminal.
#include "host/report/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/platform/weapon_awards.h"
#include "host/report/ranking.h"
#include "host/report/text_table.h"
#include "host/report/tree_text.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// Builds the terminal report as one string, a header followed by tables in a fixed order. Each
// table function gathers pointers to records, puts them in order, cuts them to `top` rows while
// remembering the full count, fills a TextTable with finished cell strings and passes it to
// section() for the title and layout. The rows borrow from the tree, which therefore has to stay
// unchanged until the report is rendered. Names from the logs go through safe(), which escapes
// them and turns null into a dash.
std::string safe(const char *text) { return text == nullptr ? "-" : terminal_safe(text); }

// Runs of spaces give no empty words: for "a  b" the second space is found at its own position,
// nothing is pushed and the search moves on to "b". After the last word `at` ends up one past the
// size, which the loop condition covers.
std::vector<std::string> split_words(const std::string &text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Shows the display name, not the key. The dash stands for no player, as with an award nobody
// holds.
std::string player_name(const PlayerStats *player) {
  if (player == nullptr) return "-";
  return safe(display_name_of(player));
}

// Keeps the first `top` rows (all when top is 0); sorts stably so that
// equal rows keep list order (newest first).
template <typename Record, typename Less>
size_t rank(std::vector<const Record *> *rows, unsigned top, Less less) {
  // `less` has to be a strict order, false for equal records. With counts 7, 9, 7 compared by >
  // the result is 9, 7, 7, the two sevens in their earlier order.
  std::stable_sort(rows->begin(), rows->end(), less);
  // Taken before the cut, so that the title can say "top 5 of 30".
  size_t total = rows->size();
  if (top != 0 && rows->size() > top) rows->resize(top);
  return total;
}

// Expects `shown` to be at most `total`. The line break written first leaves a blank line between
// one section and the next.
void section(std::string *out, const char *title, size_t shown, size_t total,
             const TextTable &table, size_t width) {
  *out += '\n';
  *out += title;
  if (shown < total) *out += format_text(" (top %zu of %zu)", shown, total);
  *out += '\n';
  // Without records the table is not rendered at all, so no column heads stand above an empty
  // body.
  if (total == 0) {
    *out += "  (none)\n";
    return;
  }
  *out += table.render(width);
}

// A note of the header under `label` (13 columns), wrapped at the words to
// stay within 80 columns; nothing for an empty note.
void header_note(std::string *out, const char *label, const std::string &note) {
  if (note.empty()) return;
  std::string line = label;
  // The note is escaped before it is split, so the widths below are those of the text really
  // shown.
  for (const std::string &word : split_words(safe(note.c_str()))) {
    // The 1 is the space before the word: at 70 columns a word of 8 still fits with 79, a word of
    // 9 starts a new line. A line holding just its 13 bytes of label or indent is never broken, so
    // an overlong word stays on it instead of leaving it bare.
    if (display_width(line) + 1 + display_width(word) > 79 && line.size() > 13) {
      *out += line + '\n';
      // 13 spaces, to line up the following lines under the text after the label.
      line = "             ";
    }
    line += " " + word;
  }
  *out += line + '\n';
}

void header(std::string *out, const GameStats *stats, const TextReportOptions &options) {
  const RunScope *scope = options.scope;
  // A scope with a single folder, such as a run over a period, still shows log_dir as its title;
  // its scope text is added below in either case.
  if (scope != nullptr && scope->several_folders()) {
    std::string names;
    for (const FolderScope &folder : scope->folders) {
      names += (names.empty() ? "" : ", ") + folder.name;
    }
    *out += "brindle report: " + safe(names.c_str()) + '\n';
  } else {
    *out += "brindle report: " + safe(options.log_dir) + '\n';
  }
  if (scope != nullptr) *out += scope_text(*scope);
  *out += format_text("  files read  %-10u bytes read  %u\n", options.files_read, stats->total_bytes);
  *out += format_text("  skipped     %u%s\n", options.files_skipped,
                 options.files_skipped > 0 ? " (brindle check tells why)" : "");
  *out += format_text("  players     %-10u elapsed     %.3f s\n", g_slist_length(stats->players.list),
                 stats->elapsed_seconds);
  if (options.last_file != nullptr) {
    *out += "  last file   " + safe(options.last_file) +
            format_text(" (%" G_GUINT64_FORMAT " lines, %" G_GUINT64_FORMAT " bytes)\n",
                        options.last_file_lines, options.last_file_bytes);
  }
  header_note(out, "  warning    ", options.warning);
  header_note(out, "  hint       ", options.hint);
}

// With the extra figures, assists beside kills and damage beside deaths.
TextTable player_columns(const ExtrasOf &extras) {
  // These columns and the cells of add_player_row() must match in number and order: 11 without the
  // extra figures, 13 with them. Both functions test the same `extras` for that.
  std::vector<TextColumn> columns = {{"Name", false}, {"Skill", true}, {"WSkill", true},
                                     {"K", true}};
  if (extras) columns.push_back({"A", true});
  columns.push_back({"D", true});
  if (extras) columns.push_back({"DA", true});
  for (const char *name : {"K/D", "K/min", "TK", "Sui", "Score", "Played"}) {
    columns.push_back({name, true});
  }
  return TextTable(std::move(columns));
}

void add_player_row(TextTable *table, const PlayerStats *p, const ExtrasOf &extras) {
  const PlayerDetail *d = p->detail;
  // Calling an empty std::function would throw, so default figures stand in; they are not read, as
  // both uses below make the same test.
  Extras figures = extras ? extras(p) : Extras();
  std::vector<std::string> cells = {player_name(p), format_text("%.1f", p->skill),
                                    format_text("%.1f", p->weighted_skill),
                                    format_text("%u", p->kills)};
  if (extras) cells.push_back(std::to_string(figures[kAssists]));
  cells.push_back(format_text("%u", p->deaths));
  if (extras) cells.push_back(std::to_string(figures[kDamage]));
  // Elements of an initializer list are const, so `cell` is a copy that can then be moved into the
  // row. A player without detail gets a dash for the score, which keeps him apart from one who
  // scored 0.
  for (std::string cell : {format_text("%.2f", p->kill_ratio), format_text("%.2f", p->kills_per_minute),
                           format_text("%u", p->teamkills), format_text("%d", p->suicides),
                           d ? format_text("%d", d->score) : std::string("-"),
                           format_duration(p->time_played)}) {
    cells.push_back(std::move(cell));
  }
  table->add_row(std::move(cells));
}

// Ranked players in the shared ranking order; banned players, bots and
// provisional players are not ranked and follow in tables of their own.
void players_table(std::string *out, const GameStats *stats, unsigned top,
                   const RankingRules &rules, size_t width, const ExtrasOf &extras) {
  // The order comes from rank_players(), not from rank() above, so this table needs only the cut.
  PlayerRanking ranking = rank_players(stats, rules);
  std::vector<const PlayerStats *> &rows = ranking.ranked;
  size_t total = rows.size();
  if (top != 0 && rows.size() > top) rows.resize(top);
  TextTable table = player_columns(extras);
  for (const PlayerStats *p : rows) add_player_row(&table, p, extras);
  section(out, "Players by skill", rows.size(), total, table, width);
  // Kept in a variable because the array below stores its c_str(), which a temporary would not
  // outlive.
  std::string provisional = provisional_heading(ranking.min_kills);
  const std::pair<const char *, const std::vector<const PlayerStats *> *> apart[] = {
      {"Banned players (not ranked)", &ranking.banned},
      {"Bots (not ranked)", &ranking.bots},
      {provisional.c_str(), &ranking.provisional}};
  for (const auto &group : apart) {
    // An empty group gets no section, unlike the main table, which then says "(none)".
    if (group.second->empty()) continue;
    TextTable listed = player_columns(extras);
    for (const PlayerStats *p : *group.second) add_player_row(&listed, p, extras);
    // The size is passed as both shown and total: `top` does not apply to these groups, and no
    // "(top ...)" note appears.
    section(out, group.first, group.second->size(), group.second->size(), listed, width);
  }
}

void weapons_table(std::string *out, const GameStats *stats, unsigned top, size_t width) {
  auto rows = records<NameCount>(stats->weapons);
  size_t total = rank(&rows, top, [](const NameCount *a, const NameCount *b) {
    return a->count > b->count;
  });
  TextTable table({{"Weapon", false}, {"Kills", true}});
  for (const NameCount *w : rows) table.add_row({safe(w->name), format_text("%d", w->count)});
  section(out, "Weapons by kills", rows.size(), total, table, width);
}

void maps_table(std::string *out, const GameStats *stats, unsigned top, size_t width) {
  auto rows = records<MapStats>(stats->maps);
  // Ordered by starts, not by kills; maps started equally often keep list order.
  size_t total = rank(&rows, top, [](const MapStats *a, const MapStats *b) {
    return a->starts > b->starts;
  });
  TextTable table({{"Map", false},
                   {"Starts", true},
                   {"Rounds", true},
                   {"Kills", true},
                   {"Suicides", true}});
  for (const MapStats *m : rows) {
    table.add_row({safe(m->name), format_text("%d", m->starts), format_text("%d", m->rounds),
                   format_text("%d", m->kills), format_text("%d", m->suicides)});
  }
  section(out, "Maps", rows.size(), total, table, width);
}

void roles_table(std::string *out, const GameStats *stats, unsigned top, size_t width) {
  std::vector<const NameCount *> rows;
  // Without parse data the rows stay empty and the section says "(none)".
  if (stats->parse_data != nullptr) rows = records<NameCount>(stats->parse_data->roles);
  size_t total = rank(&rows, top, [](const NameCount *a, const NameCount *b) {
    return a->count > b->count;
  });
  TextTable table({{"Role", false}, {"Taken", true}});
  for (const NameCount *r : rows) table.add_row({safe(r->name), format_text("%d", r->count)});
  section(out, "Roles", rows.size(), total, table, width);
}

void awards_table(std::string *out, const HostConfig *config, unsigned top, size_t width) {
  // Already in order, so the rows are only cut here.
  auto rows = sorted_weapon_awards(config);
  size_t total = rows.size();
  if (top != 0 && rows.size() > top) rows.resize(top);
  TextTable table({{"Weapon", false}, {"Kills", true}, {"Holder", false}});
  for (const WeaponAward *a : rows) {
    table.add_row({safe(a->weapon), format_text("%u", a->best_kills), player_name(a->holder)});
  }
  section(out, "Weapon awards", rows.size(), total, table, width);
}

// Pairs a kill with its killer, since the record names the victim but the killer is known only
// from whose log it lies in. Both pointers are borrowed from the tree.
struct Teamkill {
  const PlayerStats *killer;
  const KillRecord *kill;
};

void teamkills_table(std::string *out, const GameStats *stats, unsigned top, size_t width) {
  std::vector<const Teamkill *> rows;
  std::vector<Teamkill> all;
  for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
    if (p->detail == nullptr) continue;
    for (const KillRecord *k : records<KillRecord>(p->detail->teamkill_log)) all.push_back({p, k});
  }
  // Pointers into `all` are taken only once it is complete: a push_back can move its elements and
  // would leave earlier pointers dangling.
  for (const Teamkill &t : all) rows.push_back(&t);
  size_t total = rank(&rows, top, [](const Teamkill *a, const Teamkill *b) {
    // Newest first, so the cut drops the oldest teamkills.
    return a->kill->time > b->kill->time;
  });
  TextTable table({{"Time", false, true},
                   {"Killer", false},
                   {"Victim", false},
                   {"Weapon", false},
                   {"Map", false}});
  for (const Teamkill *t : rows) {
    table.add_row({local_time(t->kill->time), player_name(t->killer), player_name(t->kill->victim),
                   safe(t->kill->weapon), safe(t->kill->map)});
  }
  section(out, "Recent teamkills", rows.size(), total, table, width);
}

}  // namespace

std::string format_duration(guint32 seconds) {
  // 3725 seconds give 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as 1:02:05.
  return format_text("%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// `top` and the width reach each table, while the ranking rules and the extra figures matter only
// to the players' tables.
std::string render_text_report(const GameStats *stats, const HostConfig *config,
                               const TextReportOptions &options) {
  std::string out;
  header(&out, stats, options);
  players_table(&out, stats, options.top, options.ranking, options.width, options.extras);
  weapons_table(&out, stats, options.top, options.width);
  maps_table(&out, stats, options.top, options.width);
  roles_table(&out, stats, options.top, options.width);
  awards_table(&out, config, options.top, options.width);
  teamkills_table(&out, stats, options.top, options.width);
  return out;
}

}  // namespace brindle
