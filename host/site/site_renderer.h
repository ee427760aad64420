// site_renderer.h: the pages of the static site from a finished tree:
// index.html (split into index-N.html past `players_per_page` ranked
// players), players/<sequence>.html for every player, weapons.html,
// maps.html and style.css. No log text names a file or a link: a player's
// page is named by the player's sequence number.
#ifndef BRINDLE_HOST_SITE_SITE_RENDERER_H
#define BRINDLE_HOST_SITE_SITE_RENDERER_H

#include <ctime>
#include <functional>
#include <string>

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
  // The host cut NAME<uid><ID> names itself (the platform_ids setting): a
  // player's ID is its display_id, unless that is the name (no account).
  bool platform_ids = false;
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
                 unsigned threads = 0);

}  // namespace brindle

#endif
