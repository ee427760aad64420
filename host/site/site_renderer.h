// site_renderer.h: the pages of the static site from a finished tree:
// index.html (split into index-N.html past `players_per_page` ranked
// players), a page for every player (player_address.h), weapons.html,
// maps.html, search-index.js (every player, for the search box of every
// page), style.css and favicon.svg. No log text names a file or a link.
#ifndef BRINDLE_HOST_SITE_SITE_RENDERER_H
#define BRINDLE_HOST_SITE_SITE_RENDERER_H

#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/matches/match.h"
#include "host/observe/extras.h"
#include "host/report/ranking.h"
#include "host/site/player_address.h"
#include "host/site/site_files.h"
#include "host/site/skill_history.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

// What the header of the index tells about the run.
struct SiteRun {
  unsigned files_read = 0;     // log files read
  unsigned files_skipped = 0;  // listed but not read (rejected, empty or unreadable)
  bool has_span = false;       // false: no line converted a time
  gint32 first_time = 0, last_time = 0;
  size_t players_per_page = 200;
  std::string title = "Server statistics";  // [site] title: every page's title and heading
  // The host cut NAME<uid><ID> names itself (the platform_ids setting): a
  // player's ID is its display_id, unless that is the name (no account).
  bool platform_ids = false;
  // [site] profile_links = steam: a player with a Steam id links its profile.
  bool steam_profiles = false;
  // [site] base_url ("https://host/path/", ending in "/"), or empty. With
  // it every page names itself and the preview image (preview-HASH.png,
  // written then) by absolute address for link previews, and 404.html
  // links by absolute address.
  std::string base_url;
  // Who is counted but not ranked besides the banned.
  RankingRules ranking;
  // The matches (one per log file read), borrowed; null: the site has no
  // match pages.
  const std::vector<Match> *matches = nullptr;
  size_t matches_per_page = 100;
  // [site] json: each page's figures as JSON beside it (page_json.h). The
  // matches' own files are written before, by write_match_json.
  bool json = false;
  // With log_dialect = source: every player's extra figures over the run,
  // by key, borrowed; null without the dialect.
  const std::unordered_map<std::string, Extras> *extras = nullptr;
};

// A link of the site's navigation: the server switcher, the boards.
struct SiteLink {
  std::string label;
  std::string href;  // relative to the folder the navigation is rooted in
  bool current = false;
};

// A ranked player's move on a board against the same board one period
// earlier: `is_new` when the player was not ranked there, else `change`
// places up (negative: down).
struct RankMove {
  bool is_new = false;
  long change = 0;
};

// A player's place and values on one period's board.
struct PeriodPlace {
  std::string label;  // "Last 7 days"
  std::string href;   // the board, relative to the site's root
  bool played = false;
  size_t rank = 0;    // 0: banned, not ranked
  double skill = 0.0;
  guint32 kills = 0, deaths = 0;
  double kill_ratio = 0.0;
  gint32 score = 0;
  guint32 time_played = 0;
};

// What a site of several boards and servers adds to the pages. Players
// are matched by the key they are kept by (name or id, as identity_mode
// says). The default adds nothing: the site of one run.
struct SiteExtras {
  // From this site's root folder to the combined site's: "" for the
  // combined site, "../../" for servers/NAME/.
  std::string up;
  std::string server;  // the server whose own site this is; empty for the combined one
  // This site's folder inside the combined site's: "" or "servers/NAME/".
  // The JSON files give their addresses from the combined site's root.
  std::string folder;
  std::vector<SiteLink> servers;  // the switcher; hrefs from the combined root
  std::vector<SiteLink> boards;   // all-time and period boards; hrefs from this root
  // The board rendered: its first page's file ("index.html",
  // "index-7d.html") and heading. A period board renders its leaderboard
  // pages alone, linking players to the all-time site's pages.
  std::string board_file = "index.html";
  std::string board_title = "Leaderboard";
  bool board_only = false;
  // Said once on the all-time board when no log reaches into some periods;
  // `quiet_board`: this is such a period's board, which says it in place
  // of its rows and links the all-time board.
  std::string quiet_note;
  bool quiet_board = false;
  // Set for a server's own site: its matches' pages are the combined
  // site's, this far up from its root ("../../"), named in match_names in
  // the order of SiteRun::matches; the site writes its list of them only.
  std::string matches_at;
  const std::vector<std::string> *match_names = nullptr;
  // board_only: the all-time site's page of a player, from its root.
  std::function<std::string(const PlayerStats *)> player_page;
  // Rank movement by player key, and the period it is measured against.
  const std::unordered_map<std::string, RankMove> *moves = nullptr;
  std::string moves_since;  // "7 days", for the accessible text
  // Each player's places on the period boards, by key.
  const std::unordered_map<std::string, std::vector<PeriodPlace>> *periods = nullptr;
  // The same player's pages on the other sites, by key: hrefs from the
  // combined root.
  const std::unordered_map<std::string, std::vector<SiteLink>> *elsewhere = nullptr;
};

// Receives each file: its path inside the site and its bytes. Returns false
// to stop the rendering (the write failed). Pages are rendered on several
// threads, so a sink is called from several threads at once.
using SiteSink = std::function<bool(const std::string &relative, const std::string &content)>;

// Renders the site of `stats` (not null) with the templates of `files`
// into `sink`. `history` gives the points of the skill charts. The pages
// are rendered on `threads` threads; 0 takes one per processor, at most 8.
// Returns false when the sink refused a file; no page is begun after that.
bool render_site(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                 const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
                 const SiteExtras &extras = SiteExtras(), unsigned threads = 0);

}  // namespace brindle

#endif
