// list_pages.cc: weapons.html, maps.html and matches.html (matches-N.html
// past `matches_per_page`), and the weapon, map and award tables the
// leaderboard shows too.
#include "host/site/site_pages.h"

#include <algorithm>
#include <cstring>

#include "host/platform/weapon_awards.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/page_kit.h"
#include "host/site/svg_chart.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// Builds the context maps that the site's weapon, map and match list templates are filled from,
// then writes those pages. The sorting helpers order the records, the row helpers turn them into
// template arrays with a flag for an empty table, and the page methods merge these into a page
// context and emit it. Match lists instead take their rows from match_rows, which reads newest_,
// so prepare_matches has to run first. Every page method returns false once a write fails.
constexpr size_t kChartBars = 30;

}  // namespace

std::vector<const NameCount *> SiteRenderer::weapons_by_kills() const {
  // The rows point at the records in stats_ instead of copying them. The stable sort leaves
  // weapons with equal kills in the order records gave.
  auto rows = records<NameCount>(stats_->weapons);
  std::stable_sort(rows.begin(), rows.end(), [](const NameCount *a, const NameCount *b) {
    return a->count > b->count;
  });
  return rows;
}

std::vector<const MapStats *> SiteRenderer::maps_by_starts() const {
  auto rows = records<MapStats>(stats_->maps);
  std::stable_sort(rows.begin(), rows.end(), [](const MapStats *a, const MapStats *b) {
    return a->starts > b->starts;
  });
  return rows;
}

mstch::map SiteRenderer::weapon_rows(size_t limit) const {
  auto rows = weapons_by_kills();
  double total = 0;
  // Summed before the cut to `limit`, so a share is of all kills, not just of the rows shown: 50
  // kills out of 200 give 25 even in a shortened table.
  for (const NameCount *w : rows) total += w->count;
  if (limit != 0 && rows.size() > limit) rows.resize(limit);
  mstch::array out;
  out.reserve(rows.size());
  bool has_world = false;
  for (const NameCount *w : rows) {
    // Set only when "world" is among the rows kept after the cut; strcmp can't take a null name,
    // hence the test first.
    has_world = has_world || (w->name != nullptr && std::strcmp(w->name, "world") == 0);
    // With no kills at all the share is 0 instead of a division by zero.
    double share = total > 0 ? 100.0 * w->count / total : 0.0;
    out.push_back(map_of("name", visible_text(w->name),
                         "kills", grouped(w->count),
                         "share", shown_double(share, 1) + " %",
                         "share_value", exact_double(share)));
  }
  return map_of("has_weapons", !out.empty(), "weapons", std::move(out), "has_world", has_world);
}

mstch::map SiteRenderer::map_rows(size_t limit) const {
  auto rows = maps_by_starts();
  // A limit of 0 keeps every map.
  if (limit != 0 && rows.size() > limit) rows.resize(limit);
  mstch::array out;
  out.reserve(rows.size());
  for (const MapStats *m : rows) {
    out.push_back(map_of("name", visible_text(m->name),
                         "starts", std::to_string(m->starts),
                         "rounds", std::to_string(m->rounds),
                         "kills", grouped(m->kills),
                         "suicides", std::to_string(m->suicides)));
  }
  return map_of("has_maps", !out.empty(), "maps", std::move(out));
}

mstch::map SiteRenderer::award_rows(bool from_players) const {
  mstch::array out;
  for (const WeaponAward *a : sorted_weapon_awards(config_)) {
    out.push_back(map_of("weapon", visible_text(a->weapon), "kills",
                         std::to_string(a->best_kills), "holder",
                         player_link(a->holder, from_players)));
  }
  return map_of("has_awards", !out.empty(), "awards", std::move(out));
}

bool SiteRenderer::weapons_page() const {
  mstch::map context = page("Weapons", "", "Kills per weapon and the weapon awards.");
  mstch::map weapons = weapon_rows(0);
  merge(&context, weapons);
  merge(&context, award_rows(false));
  auto rows = weapons_by_kills();
  // Only the chart is cut; the table above it lists every weapon.
  if (rows.size() > kChartBars) rows.resize(kChartBars);
  std::vector<std::pair<std::string, double>> bars;
  for (const NameCount *w : rows) bars.emplace_back(visible_text(w->name), w->count);
  std::string chart = bar_chart_svg(bars, "Kills per weapon");
  context["has_chart"] = !chart.empty();
  context["chart"] = std::move(chart);
  context["json"] = json_link("weapons.html");
  // The JSON is written only when the run asks for it and the page itself was written.
  return emit("weapons.html", "weapons.mustache", context) && (!run_.json || weapons_json());
}

bool SiteRenderer::maps_page() const {
  mstch::map context = page("Maps", "", "Starts, rounds, kills and suicides per map.");
  merge(&context, map_rows(0));
  merge(&context, award_rows(false));
  context["json"] = json_link("maps.html");
  return emit("maps.html", "maps.mustache", context) && (!run_.json || maps_json());
}

// Used for the file written, the pager's links and the JSON link alike, so these can't drift
// apart.
std::string SiteRenderer::match_list_file(size_t number) const {
  return number == 1 ? std::string("matches.html") : format_text("matches-%zu.html", number);
}

bool SiteRenderer::match_list_pages() const {
  // A run without matches counts as success and writes no list.
  if (run_.matches == nullptr) return true;
  const std::vector<Match> &matches = *run_.matches;
  // Zero can't pass through: it would divide by zero below, and match_rows takes a limit of 0 as
  // all rows.
  size_t per_page = run_.matches_per_page == 0 ? 100 : run_.matches_per_page;
  // Rounds up, so 250 matches at 100 a page make (250 + 99) / 100 = 3 pages. The minimum of 1
  // still gives an empty list its matches.html.
  size_t page_count = std::max<size_t>(1, (newest_.size() + per_page - 1) / per_page);
  for (size_t number = 1; number <= page_count; number++) {
    mstch::map context =
        page(number == 1 ? "Matches" : format_text("Matches, page %zu", number), "",
             "Every match played, newest first.");
    mstch::array pages;
    // A single page gets no pager entries.
    for (size_t other = 1; other <= page_count && page_count > 1; other++) {
      pages.push_back(map_of("number", std::to_string(other), "href", match_list_file(other), "current",
                             other == number));
    }
    // Pages count from 1 but positions from 0: page 3 at 100 a page starts at position 200.
    merge(&context, match_rows(per_page, (number - 1) * per_page));
    merge(&context, map_of("paged", page_count > 1,
                           "page", std::to_string(number),
                           "page_count", std::to_string(page_count),
                           "pages", pages,
                           "match_count", std::to_string(matches.size()),
                           "json", json_link(match_list_file(number))));
    // The first failure ends the loop, leaving the pages already written in place.
    if (!emit(match_list_file(number), "matches.mustache", context)) return false;
    if (run_.json && !match_list_json(number, page_count, per_page)) return false;
  }
  return true;
}

}  // namespace brindle
