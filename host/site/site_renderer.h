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
#include <vector>

#include "host/matches/match.h"
#include "host/report/ranking.h"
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
  std::time_t made_at = 0;
  size_t players_per_page = 1000;
  std::string title = "Server statistics";  // [site] title: every page's title and heading
  // The host cut NAME<uid><ID> names itself (the platform_ids setting): a
  // player's ID is its display_id, unless that is the name (no account).
  bool platform_ids = false;
  // Who is counted but not ranked besides the banned.
  RankingRules ranking;
  // The matches (one per log file read), borrowed; null: the site has no
  // match pages.
  const std::vector<Match> *matches = nullptr;
  size_t matches_per_page = 100;
};

// Receives each file: its path inside the site and its bytes. Returns false
// to stop the rendering (the write failed).
using SiteSink = std::function<bool(const std::string &relative, const std::string &content)>;

// Renders the site of `stats` (not null) with the templates of `files`
// into `sink`. `history` gives the points of the skill charts. Returns
// false when the sink refused a file.
bool render_site(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                 const SkillHistory &history, const SiteFiles &files, const SiteSink &sink);

}  // namespace brindle

#endif
