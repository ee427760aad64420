// site_pages.h: the renderer of one site, its state shared by the kinds
// of page. Each kind has a file of its own:
//   site_renderer.cc  the order of the pages, the context every page
//                     shares, writing a page
//   board_page.cc     the leaderboard (index.html and its pages)
//   player_page.cc    a player's page
//   match_page.cc     a match's page, and the match rows other pages show
//   list_pages.cc     weapons.html, maps.html and the list of matches
//   search_index.cc   search-index.js and its blocks of addresses
//   page_json.cc      each page's figures as JSON beside it
//   list_json.cc      the same for the board and the list pages
// Log text enters a context only through visible_text() or shown_name() and
// is escaped by {{...}}; triple braces hold markup written by our code alone
// (the charts).
#ifndef BRINDLE_HOST_SITE_SITE_PAGES_H
#define BRINDLE_HOST_SITE_SITE_PAGES_H

#include <mstch/mstch.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/matches/match.h"
#include "host/report/json_writer.h"
#include "host/matches/score_columns.h"
#include "host/report/ranking.h"
#include "host/site/log_name.h"
#include "host/site/page_kit.h"
#include "host/site/player_address.h"
#include "host/site/site_renderer.h"

namespace brindle {

constexpr size_t kRecentMatches = 20;  // on a player's page and in its JSON

// Each match's page under matches/, in the order of `matches` (match_page.cc).
std::vector<std::string> match_page_files(const std::vector<Match> &matches);

// The further page or JSON file number `number` (2, 3, ...) of a match
// whose page is `page`: "a.log.html", 2 -> "a.log~2.html". No match's own
// page name holds a '~', so none can be taken for another's.
std::string match_part_name(const std::string &page, size_t number);

// One table of a match page, by team.
struct ScoreboardTeam {
  std::string title;
  std::vector<const MatchPlayer *> players;  // by kills
  std::vector<std::string> parts;  // the rendered rows, kRowsPerPart each
  // With the extra figures: the columns of theirs shown.
  std::vector<const ScoreColumn *> columns;
};
struct Scoreboard {
  std::vector<ScoreboardTeam> teams;
};

// Where the rows of a match's scoreboards go when they are too many for
// one page: the match's page shows the first few hundred of each team,
// further pages the others, team after team in the scoreboards' order.
struct RowSlice {
  size_t team = 0, begin = 0, end = 0;  // rows [begin, end) of the team
};
struct ScoreboardLayout {
  std::vector<size_t> first;                // rows of each team on the match's page
  std::vector<std::vector<RowSlice>> rest;  // the slices of each further page
};
// `row_bytes`: the size of each row of each team as rendered. Every page
// holds its rows in a few hundred kilobytes (kMostPageBytes less room for
// the rest of the page) and few enough rows to sort at once.
ScoreboardLayout lay_out_scoreboard(const std::vector<std::vector<size_t>> &row_bytes);

class SiteRenderer {
 public:
  SiteRenderer(const GameStats *stats, const HostConfig *config, const SiteRun &run,
               const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
               const SiteExtras &extras);

  bool render(unsigned threads);

 private:
  // What every page of the board shows beside its own rows; the last page
  // lists the players outside the ranking.
  struct BoardParts {
    size_t per_page = 0, page_count = 0;
    mstch::array banned, bots, provisional;
    std::vector<std::vector<std::string>> ranked;  // each page's rows, in parts
  };

  struct Played {
    size_t match;
    const MatchPlayer *player;
  };

  // site_renderer.cc
  ShownName shown(const PlayerStats *p) const;
  mstch::map page(const std::string &title, const std::string &root,
                  const std::string &description, bool on_board = false) const;
  bool emit(const std::string &relative, const std::string &template_name,
            const mstch::map &context) const;
  bool emit_spliced(const std::string &relative, const std::string &template_name,
                    const mstch::map &context,
                    const std::vector<std::vector<std::string> *> &rows);
  std::string rows_text(const std::string &template_name, const char *key,
                        mstch::array rows) const;
  mstch::node player_link(const PlayerStats *p, bool from_players) const;
  std::string page_of(const PlayerStats *p, bool from_players) const;

  // The page for addresses that name none (its links from the root).
  bool not_found_page() const;

  // search_index.cc
  std::string search_index() const;
  std::string search_block(size_t number) const;
  size_t search_blocks() const;
  // The players of the search index in its order: the ranked, then the banned.
  size_t searched_count() const { return ranking_.ranked.size() + ranking_.banned.size(); }
  const PlayerStats *searched(size_t i) const {
    return i < ranking_.ranked.size() ? ranking_.ranked[i] : ranking_.banned[i - ranking_.ranked.size()];
  }

  // page_json.cc: each page's JSON; `page` is the page's file from this
  // site's root.
  mstch::node json_link(const std::string &page) const;
  std::string site_address(const std::string &page) const;
  std::string match_json_address(size_t index) const;
  std::string player_json_address(const PlayerStats *p) const;
  bool emit_json(const std::string &page, const std::string &text) const;
  bool player_json(const PlayerStats *p) const;

  // list_json.cc
  bool board_json(size_t number, size_t page_count, size_t per_page) const;
  bool match_list_json(size_t number, size_t page_count, size_t per_page) const;
  bool weapons_json() const;
  bool maps_json() const;
  void award_json(JsonWriter *json) const;

  // board_page.cc
  mstch::map player_numbers(const PlayerStats *p, bool from_players) const;
  std::string board_page_file(size_t number) const;
  void add_board_pages(std::vector<std::function<bool()>> *row_parts,
                       std::vector<std::function<bool()>> *pages);
  bool board_page(BoardParts &parts, size_t number);

  // list_pages.cc
  std::vector<const NameCount *> weapons_by_kills() const;
  std::vector<const MapStats *> maps_by_starts() const;
  std::string match_list_file(size_t number) const;
  mstch::map weapon_rows(size_t limit) const;
  mstch::map map_rows(size_t limit) const;
  mstch::map award_rows(bool from_players) const;
  bool weapons_page() const;
  bool maps_page() const;
  bool match_list_pages() const;

  // player_page.cc
  mstch::map teamkill_rows(const PlayerStats *killer, size_t limit, bool from_players) const;
  mstch::map rival_rows(const PlayerStats *p) const;
  mstch::map period_rows(const PlayerStats *p) const;
  bool player_page(const PlayerStats *p) const;
  mstch::node preview_meta() const;
  std::string addressed(std::string text, const std::string &relative) const;
  mstch::map player_cards(const PlayerStats *p) const;
  mstch::map recent_matches(const PlayerStats *p) const;
  mstch::map figure_totals(const PlayerStats *p) const;

  // match_page.cc
  const PlayerStats *all_time(const std::string &key) const;
  void prepare_matches();
  std::string match_href(size_t index, bool from_folder) const;
  mstch::map match_player_name(const MatchPlayer &mp, bool from_folder) const;
  std::string joined_maps(const Match &m) const;
  mstch::map match_rows(size_t limit, size_t begin = 0) const;
  static void skill_columns(const MatchPlayer &mp, mstch::map *row);
  bool scoreboard_part(ScoreboardTeam *team, size_t part) const;
  bool match_page(size_t index);

  // scoreboard_pages.cc
  bool more_pages(size_t index, const ScoreboardLayout &layout,
                  const std::vector<std::vector<std::string_view>> &rows);
  mstch::array scoreboard_pager(size_t index, size_t number, size_t count) const;
  std::string match_part_href(size_t index, size_t number) const;

  // match_figures.cc
  static mstch::array figure_heads(const ScoreboardTeam &team);
  static mstch::map figure_row(const ScoreboardTeam &team, const MatchPlayer &mp);
  static mstch::map figure_total(const ScoreboardTeam &team);
  mstch::map match_figures(size_t index) const;

  const GameStats *stats_;
  const HostConfig *config_;
  const SiteRun &run_;
  const SkillHistory &history_;
  const SiteFiles &files_;
  const SiteSink &sink_;
  const SiteExtras &extras_;
  PlayerAddresses addresses_;
  // The pages' one script, named by its content's hash: a new version is a
  // new name, so a client may keep it for good.
  std::string script_file_;
  std::string preview_file_;  // the link preview's image, named by its content
  std::vector<std::string> match_pages_;  // page name of each match
  std::vector<size_t> newest_;            // the matches, newest first
  std::vector<Scoreboard> scoreboards_;   // each match's, in the order of run_.matches
  // Each player's matches, newest first.
  std::unordered_map<const PlayerStats *, std::vector<Played>> played_;
  std::map<std::string, std::string> partials_;
  // The partials each page's template can reach, by template file name.
  std::map<std::string, std::map<std::string, std::string>> page_partials_;
  PlayerRanking ranking_;
  std::set<const PlayerStats *> banned_;
  std::unordered_map<const PlayerStats *, size_t> rank_of_;
  size_t player_count_ = 0;
  bool has_ids_ = false;  // some name carries an ID: the tables get an ID column
};

}  // namespace brindle

#endif
