// board_page.cc: the leaderboard: index.html (index-N.html past
// `players_per_page` ranked players, index-7d.html for a period's board),
// its rows rendered in parts, and the numbers of a player's row.
#include "host/site/site_pages.h"

#include <algorithm>
#include <memory>

#include "host/report/report_text.h"
#include "host/report/tree_text.h"
#include "host/site/page_kit.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// Builds the leaderboard in two stages. add_board_pages queues one task for each part of the
// ranked rows and one for each page; a page's row tasks must have finished before its page task
// runs, because board_page splices their finished texts into the template. player_numbers turns
// one player's record into template fields, and move_cell adds the change of place to a ranked
// player's row. The players outside the ranking are rendered once, up front, and stand on the last
// page, while the matches, weapons, maps, awards and team kills are merged into the first.
constexpr size_t kTopRows = 10;        // weapons and maps on the index
constexpr size_t kRecentTeamkills = 20;
constexpr size_t kLatestMatches = 10;  // on the index

// The cell of a ranked player's move: the arrow and count for the eye,
// the same in words for a screen reader and a tooltip.
mstch::map move_cell(const RankMove &move, const std::string &since) {
  // is_new is tested before change, so whatever change holds for a new player is not shown.
  std::string symbol, words, kind;
  if (move.is_new) {
    symbol = "new";
    kind = "new";
    words = "new since " + since;
  } else if (move.change > 0) {
    symbol = "\u25B2" + std::to_string(move.change);
    kind = "up";
    words = "up " + std::to_string(move.change) + (move.change == 1 ? " place" : " places") +
            " since " + since;
  } else if (move.change < 0) {
    // Negated in unsigned arithmetic, because negating the lowest signed value would overflow. A
    // change of -3 becomes 0 - (2^64 - 3) = 3 where long has 64 bits.
    unsigned long down = 0UL - static_cast<unsigned long>(move.change);
    symbol = "\u25BC" + std::to_string(down);
    kind = "down";
    words = "down " + std::to_string(down) + (down == 1 ? " place" : " places") + " since " + since;
  } else {
    symbol = "=";
    kind = "same";
    words = "no change since " + since;
  }
  // move_sort keeps the sign that the symbol expresses as an arrow: a drop of three places is "-3"
  // here, and a new player has an empty text, which keeps it apart from the "0" of an unchanged
  // one.
  return map_of("has_move", true,
                "move_symbol", symbol,
                "move_kind", kind,
                "move_text", words,
                "move_sort", move.is_new ? std::string() : std::to_string(move.change));
}

}  // namespace

// The numbers every player row shows, shared by the leaderboard and the
// player's page.
mstch::map SiteRenderer::player_numbers(const PlayerStats *p, bool from_players) const {
  // Many figures go in twice, formatted for the eye and raw under a name ending in _value. A
  // change to one of the pair has to be made to the other as well, or the row would show one
  // number and carry another.
  ShownName who = shown(p);
  auto rank = rank_of_.find(p);
  // A player may have no detail record. The score then shows as "-" with an empty raw value, so
  // that it is not taken for a real score of 0.
  const PlayerDetail *d = p->detail;
  mstch::map row = map_of("name", who.name,
                          "id", who.id,
                          "sequence", std::to_string(p->sequence),
                          "href", page_of(p, from_players),
                          "banned", banned_.count(p) != 0,
                          "has_rank", rank != rank_of_.end(),
                          "rank", rank != rank_of_.end() ? std::to_string(rank->second) : std::string(),
                          "skill", shown_double(p->skill, 1),
                          "skill_value", exact_double(p->skill),
                          "weighted_skill", shown_double(p->weighted_skill, 1),
                          "weighted_skill_value", exact_double(p->weighted_skill),
                          "kills", grouped(p->kills),
                          "kills_value", std::to_string(p->kills),
                          "deaths_value", std::to_string(p->deaths),
                          "teamkills_value", std::to_string(p->teamkills),
                          "suicides_value", std::to_string(p->suicides),
                          "deaths", grouped(p->deaths),
                          "kill_ratio", shown_double(p->kill_ratio, 2),
                          "kill_ratio_value", exact_double(p->kill_ratio),
                          "kills_per_minute", shown_double(p->kills_per_minute, 2),
                          "kills_per_minute_value", exact_double(p->kills_per_minute),
                          "teamkills", grouped(p->teamkills),
                          "teamkilled", std::to_string(p->teamkilled),
                          "suicides", grouped(p->suicides),
                          "score", d != nullptr ? grouped(d->score) : std::string("-"),
                          "score_value", d != nullptr ? std::to_string(d->score) : std::string(),
                          "time_played", format_duration(p->time_played),
                          "time_played_value", std::to_string(p->time_played));
  // Only a ranked player gets a move, and only when there are moves to look up; other rows leave
  // here without any of the move fields.
  if (extras_.moves != nullptr && rank != rank_of_.end()) {
    auto move = extras_.moves->find(player_key(p, config_));
    // The entry starts out as new and is overwritten when the map knows the player's key, so a
    // ranked player missing from the map reads as "new since ...". board_json follows the same
    // rule, and the two must stay alike.
    RankMove found;
    found.is_new = true;
    if (move != extras_.moves->end()) found = move->second;
    merge(&row, move_cell(found, extras_.moves_since));
  }
  return row;
}

// Cuts the last five characters of board_file, the length of ".html", so the name must end in that
// extension. From index-7d.html, page 1 is index-7d.html again and page 2 is index-7d-2.html.
std::string SiteRenderer::board_page_file(size_t number) const {
  std::string stem = extras_.board_file.substr(0, extras_.board_file.size() - 5);
  return number == 1 ? stem + ".html" : stem + format_text("-%zu.html", number);
}

// The board's pages: the parts of their rows in `parts`, the pages put
// together from them in `pages`.
void SiteRenderer::add_board_pages(std::vector<std::function<bool()>> *row_parts,
                                   std::vector<std::function<bool()>> *pages) {
  // The page tasks share ownership of this object, while the row tasks hold plain references into
  // it. The tasks in `pages` must therefore stay alive until the row tasks have run.
  auto parts = std::make_shared<BoardParts>();
  // A setting of 0 would divide by zero in the next step, so it falls back to 200.
  parts->per_page = run_.players_per_page == 0 ? 200 : run_.players_per_page;
  // Rounds up, and keeps one page even for an empty ranking. 401 players at 200 a page give (401 +
  // 199) / 200 = 3; no players give 199 / 200 = 0, which is raised to 1.
  parts->page_count =
      std::max<size_t>(1, (ranking_.ranked.size() + parts->per_page - 1) / parts->per_page);
  auto rows_of = [this](const std::vector<const PlayerStats *> &players) {
    mstch::array rows;
    for (const PlayerStats *p : players) rows.push_back(player_numbers(p, false));
    return rows;
  };
  // These three lists are not paged, so their rows are built right here and not in a task.
  parts->banned = rows_of(ranking_.banned);
  parts->bots = rows_of(ranking_.bots);
  parts->provisional = rows_of(ranking_.provisional);
  // Sized before a task takes a reference to an element; resizing it later could move the elements
  // and leave those references dangling.
  parts->ranked.resize(parts->page_count);
  const auto &ranked = ranking_.ranked;
  for (size_t number = 1; number <= parts->page_count; number++) {
    size_t begin = (number - 1) * parts->per_page;
    size_t end = std::min(ranked.size(), begin + parts->per_page);
    std::vector<std::string> &texts = parts->ranked[number - 1];
    // One slot for each part: a task writes only its own string, so the tasks of a page share no
    // slot and their order does not matter. The vector must not be resized once tasks refer to it.
    texts.resize(parts_for(end - begin));
    for (size_t part = 0; part < texts.size(); part++) {
      // part, begin and end are copied because they are gone or changed by the time the task runs.
      // The references lead to ranking_ and to the shared parts, which outlast this loop.
      row_parts->emplace_back([this, &ranked, &texts, part, begin, end] {
        mstch::array rows;
        // The last part is cut at the page's end, so it does not run into the next page's players.
        // `from` must not pass `end`, or to - from would wrap around; parts_for must not give more
        // parts than the rows need.
        size_t from = begin + part * kRowsPerPart, to = std::min(end, from + kRowsPerPart);
        rows.reserve(to - from);
        for (size_t i = from; i < to; i++) rows.push_back(player_numbers(ranked[i], false));
        texts[part] = rows_text("board_rows.mustache", "ranked", std::move(rows));
        return true;
      });
    }
    pages->emplace_back([this, parts, number] { return board_page(*parts, number); });
  }
}

bool SiteRenderer::board_page(BoardParts &parts, size_t number) {
  const size_t page_count = parts.page_count;
  // With a single page, that page is first and last at once and carries both the extra sections
  // and the unranked players.
  const bool last = number == page_count;
  const std::string &title = extras_.board_title;
  mstch::map context = page(number == 1 ? title : title + format_text(", page %zu", number), "",
                            format_text("%zu players ranked by skill, from %u log files.",
                                        ranking_.ranked.size(), run_.files_read),
                            true);
  mstch::array pages;
  // The second condition ends the loop at once when there is only one page, which leaves the list
  // of page links empty.
  for (size_t other = 1; other <= page_count && page_count > 1; other++) {
    pages.push_back(map_of("number", std::to_string(other),
                           "href", board_page_file(other),
                           "current", other == number));
  }
  mstch::map facts = map_of(
      "files_read", std::to_string(run_.files_read),
      "files_skipped", std::to_string(run_.files_skipped),
      "bytes", grouped(static_cast<gint64>(stats_->total_bytes)),
      "player_count", grouped(static_cast<gint64>(player_count_)),
      "span_from", run_.has_span ? shown_time(run_.first_time) : std::string("-"),
      "span_to", run_.has_span ? shown_time(run_.last_time) : std::string("-"));
  // The ranked rows are already text, so the context holds only rows_marker(0) for them; the index
  // matches the single list given to emit_spliced below. previous and next are false at the ends:
  // page 1 of 3 has only a next. The quiet note needs a text and the first page, and on a
  // board_only board quiet_board as well.
  merge(&context, map_of(
      "facts", std::move(facts),
      "paged", page_count > 1,
      "previous", number > 1 ? mstch::node(board_page_file(number - 1)) : mstch::node(false),
      "next", number < page_count ? mstch::node(board_page_file(number + 1)) : mstch::node(false),
      "page", std::to_string(number),
      "page_count", std::to_string(page_count),
      "pages", std::move(pages),
      "has_ranked", !parts.ranked[number - 1].empty(),
      "ranked_rows", rows_marker(0),
      "has_banned", last && !parts.banned.empty(),
      "banned_players", last ? parts.banned : mstch::array(),
      "has_bots", last && !parts.bots.empty(),
      "bot_players", last ? parts.bots : mstch::array(),
      "has_provisional", last && !parts.provisional.empty(),
      "provisional_heading", provisional_heading(ranking_.min_kills),
      "provisional_players", last ? parts.provisional : mstch::array(),
      "first_page", number == 1 && !extras_.board_only,
      "board_title", extras_.board_title,
      "quiet_board", extras_.quiet_board,
      "has_quiet_note", !extras_.quiet_note.empty() && number == 1 &&
                            (extras_.quiet_board || !extras_.board_only),
      "quiet_note", extras_.quiet_note,
      "has_moves", extras_.moves != nullptr,
      "moves_since", extras_.moves_since,
      "json", json_link(board_page_file(number))));
  // Merged on page 1 of a board_only board too; first_page, which is false there, is what tells
  // the two cases apart.
  if (number == 1) {
    merge(&context, match_rows(kLatestMatches));
    merge(&context, weapon_rows(kTopRows));
    merge(&context, map_rows(kTopRows));
    merge(&context, award_rows(false));
    merge(&context, teamkill_rows(nullptr, kRecentTeamkills, false));
  }
  // The JSON is written only once the page itself was emitted, and only when run_.json is set. It
  // gets the same per_page, fallback included, so that both cut the ranking at the same players.
  return emit_spliced(board_page_file(number), "index.mustache", context,
                      {&parts.ranked[number - 1]}) &&
         (!run_.json || board_json(number, page_count, parts.per_page));
}

}  // namespace brindle
