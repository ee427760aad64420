// scoreboard_pages.cc: a large match's scoreboards over several pages.
// The match's page keeps the first rows of each team, its totals over every
// player, and links to further pages of the same match that hold the other
// rows; each further page links back. The pages are named by the match
// page's name and their number, never by log text.
#include <algorithm>

#include "host/site/html_text.h"
#include "host/site/page_kit.h"
#include "host/site/site_pages.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// A team's rows on the match's page: a few hundred sort at once.
constexpr size_t kFirstRows = 300;
// The rows of every team on the match's page together, in bytes: the
// head, the facts, the awards and the kill matrix take the rest.
constexpr size_t kFirstRowBytes = 300000;
// A further page: at most this many rows and bytes of rows, and each
// table begun costs its head and heading.
constexpr size_t kMoreRows = 1000;
constexpr size_t kMoreRowBytes = 400000;
constexpr size_t kTableBytes = 2000;

static_assert(kFirstRowBytes < kMostPageBytes && kMoreRowBytes < kMostPageBytes,
              "the rows leave room for the rest of a page");

}  // namespace

std::string match_part_name(const std::string &page, size_t number) {
  const std::string html = ".html";
  bool is_page = page.size() > html.size() &&
                 page.compare(page.size() - html.size(), html.size(), html) == 0;
  std::string stem = is_page ? page.substr(0, page.size() - html.size()) : page;
  return stem + "~" + std::to_string(number) + (is_page ? html : std::string());
}

ScoreboardLayout lay_out_scoreboard(const std::vector<std::vector<size_t>> &row_bytes) {
  ScoreboardLayout layout;
  layout.first.assign(row_bytes.size(), 0);
  // Each team first takes its even share of the match page's bytes, so
  // that one team of long names leaves the others room; then what is
  // left over goes to the teams in order.
  size_t used = 0;
  auto take = [&](size_t t, size_t room) {
    const std::vector<size_t> &team = row_bytes[t];
    size_t &n = layout.first[t];
    size_t taken = 0;
    while (n < team.size() && n < kFirstRows && taken + team[n] <= room) taken += team[n++];
    used += taken;
  };
  size_t share = row_bytes.empty() ? 0 : kFirstRowBytes / row_bytes.size();
  for (size_t t = 0; t < row_bytes.size(); t++) take(t, share);
  for (size_t t = 0; t < row_bytes.size(); t++) take(t, kFirstRowBytes - used);
  size_t rows = 0, bytes = 0;
  for (size_t t = 0; t < row_bytes.size(); t++) {
    for (size_t r = layout.first[t]; r < row_bytes[t].size(); r++) {
      bool begins_table = layout.rest.empty() || layout.rest.back().back().team != t;
      size_t more = row_bytes[t][r] + (begins_table ? kTableBytes : 0);
      if (layout.rest.empty() || (rows > 0 && (rows == kMoreRows || bytes + more > kMoreRowBytes))) {
        layout.rest.emplace_back();
        rows = 0;
        bytes = 0;
        more = row_bytes[t][r] + kTableBytes;
      }
      std::vector<RowSlice> &page = layout.rest.back();
      if (page.empty() || page.back().team != t) page.push_back({t, r, r});
      page.back().end = r + 1;
      rows++;
      bytes += more;
    }
  }
  return layout;
}

std::string SiteRenderer::match_part_href(size_t index, size_t number) const {
  return number == 1 ? match_pages_[index] : match_part_name(match_pages_[index], number);
}

// The links to the `count` pages of a match's scoreboards, from page
// `number` (1: the match's own page), in the pages' folder.
mstch::array SiteRenderer::scoreboard_pager(size_t index, size_t number, size_t count) const {
  mstch::array pages;
  for (size_t other = 1; other <= count; other++) {
    pages.push_back(map_of("number", std::to_string(other), "href", match_part_href(index, other),
                           "current", other == number));
  }
  return pages;
}

// The further pages of match `index`, laid out by `layout` over the rows
// of each team.
bool SiteRenderer::more_pages(size_t index, const ScoreboardLayout &layout,
                              const std::vector<std::vector<std::string_view>> &rows) {
  const Match &m = (*run_.matches)[index];
  std::vector<ScoreboardTeam> &teams = scoreboards_[index].teams;
  std::string file = visible_text(m.file.c_str());
  std::string heading = m.has_extras ? visible_text(match_title(m).c_str()) : "Match " + file;
  size_t count = layout.rest.size() + 1;
  for (size_t n = 2; n <= count; n++) {
    const std::vector<RowSlice> &slices = layout.rest[n - 2];
    mstch::map context = page(format_text("%s: players, page %zu", heading.c_str(), n), "../",
                              "Players of match " + file + ", page " + std::to_string(n) + ".");
    mstch::array sections;
    std::vector<std::vector<std::string>> texts(slices.size());
    std::vector<std::vector<std::string> *> markers;
    for (size_t k = 0; k < slices.size(); k++) {
      const RowSlice &slice = slices[k];
      const ScoreboardTeam &team = teams[slice.team];
      std::string text;
      for (size_t r = slice.begin; r < slice.end; r++) text.append(rows[slice.team][r]);
      texts[k].push_back(std::move(text));
      markers.push_back(&texts[k]);
      sections.push_back(map_of(
          "title", team.title, "anchor", "team-" + std::to_string(slice.team + 1),
          "from", grouped(static_cast<gint64>(slice.begin + 1)),
          "to", grouped(static_cast<gint64>(slice.end)),
          "count", grouped(static_cast<gint64>(team.players.size())),
          "rows", rows_marker(k),
          "figures", m.has_extras ? mstch::node(map_of("columns", figure_heads(team)))
                                  : mstch::node(false)));
    }
    merge(&context, map_of("heading", heading, "page", std::to_string(n),
                           "page_count", std::to_string(count),
                           "pages", scoreboard_pager(index, n, count),
                           "previous", mstch::node(match_part_href(index, n - 1)),
                           "next", n < count ? mstch::node(match_part_href(index, n + 1))
                                             : mstch::node(false),
                           "first", match_pages_[index], "teams", std::move(sections),
                           "json", json_link(match_href(index, false))));
    std::string page_file = "matches/" + match_part_name(match_pages_[index], n);
    if (!emit_spliced(extras_.matches_at + page_file, "match_more.mustache", context, markers)) {
      return false;
    }
  }
  return true;
}

}  // namespace brindle
