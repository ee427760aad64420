// settings.h: the settings of the configuration file, as every command
// reads them (host/cli/config_file.h reads them from the file). Numbers are
// read in the C locale whatever the user's.
#ifndef BRINDLE_HOST_SESSION_SETTINGS_H
#define BRINDLE_HOST_SESSION_SETTINGS_H

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

namespace brindle {

struct Settings {
  std::string log_dir;  // empty: none; a LOG_DIR must then be given
  gint32 identity_mode = 0;
  guint32 min_rate_seconds = 0;
  guint32 max_log_age_months = 11;
  bool weapon_awards_enabled = true;
  std::vector<std::pair<std::string, double>> weapon_weights;
  std::vector<std::string> award_weapons;
  std::vector<std::string> banned_names;
  std::vector<std::string> banned_ids;
  // Player tokens of the form NAME<uid><ID> are read as name, user number
  // and account id (host/observe/platform_ids.h). Changes results: off by
  // default.
  bool platform_ids = false;
  // How lines are read before logscan classifies them: "none" as they
  // stand, "source" in the standard server log format (position groups
  // taken out, its damage, assist and objective lines counted). Changes
  // results: "none" by default.
  std::string log_dialect = "none";
  // A file counts when its first line has a valid time prefix, start line
  // or not, and a UTF-8 byte-order mark before a line is skipped. Changes
  // results: off by default.
  bool accept_partial_logs = false;
  // The factor by which the skill rating sees the amount of a damage line
  // of the dialect (finite, 0 or more); 0 gives damage no weight at all.
  double damage_rating_scale = 0.0;
  // [dialect]: the names of `triggered "NAME"` actions counted as the
  // second score, the first score and a penalty.
  std::vector<std::string> dialect_score_b = {"Defused_The_Bomb"};
  std::vector<std::string> dialect_score_a = {"captureblocked", "Planted_The_Bomb",
                                              "Rescued_A_Hostage"};
  std::vector<std::string> dialect_penalty = {"Killed_A_Hostage"};
  // file_order: "name" reads a folder's files in the order of their names,
  // "time" in the order of their first line's time (host/listing/
  // selection.h), as several folders are read. Changes results: "name" by
  // default.
  std::string file_order = "name";
  // skip_duplicate_logs: of byte-identical files only the first in reading
  // order is read (host/session/duplicate_logs.h). Changes results: off by
  // default.
  bool skip_duplicate_logs = false;
  // [dialect] live_play: the events of play count only within rounds
  // (host/observe/live_play.h). Changes results: off by default.
  bool dialect_live_play = false;
  // [aliases]: CANONICAL = OTHER;OTHER..., in the file's order. A player
  // whose name (identity_mode 0) or id (identity_mode 1) is an OTHER reads
  // as CANONICAL (host/observe/aliases.h). No OTHER is listed twice and no
  // CANONICAL is an OTHER.
  std::vector<std::pair<std::string, std::vector<std::string>>> aliases;
  // [report] bot_names: glob patterns (g_pattern_match_simple) of the names
  // of bots, which are counted but never ranked.
  std::vector<std::string> bot_names;
  // [report] rank_min_kills: players with fewer kills are provisional,
  // counted but not ranked.
  guint32 rank_min_kills = 0;
  // [site]: the static site's title (every page's title and heading) and
  // the leaderboard's rows per page.
  std::string site_title = "Server statistics";
  guint32 site_players_per_page = 200;  // a board page of every column stays under 200 KB
  // [listen]: the log collector; listen_given when the file has the group.
  bool listen_given = false;
  std::string listen_bind = "0.0.0.0:27500";     // "none": no UDP
  std::string listen_http_bind = "none";          // ADDR:PORT for HTTP
  std::string listen_secret;                     // empty: R datagrams count
  std::vector<std::string> listen_sources;       // ADDR:PORT=NAME items
  std::vector<std::string> listen_http_sources;  // the names HTTP may use; empty: any
  guint32 listen_max_files_per_minute = 30;      // per source; 0: no limit
  // [servers]: NAME = FOLDER, in the file's order; read instead of log_dir
  // when no LOG_DIR is given.
  std::vector<std::pair<std::string, std::string>> servers;
  // [serve]: brindle serve (host/serve/serve.h).
  std::string serve_bind = "127.0.0.1:8080";
  std::string serve_log_root;               // empty: none
  guint32 serve_settle_seconds = 30;
  guint32 serve_min_rebuild_seconds = 60;
  guint32 serve_live_seconds = 15;
  guint32 serve_live_idle_seconds = 300;
  guint32 serve_max_connections = 256;
  guint32 serve_idle_seconds = 30;
  // The site writes FILE.gz beside each page and script, and serve sends
  // it to clients that take gzip.
  bool serve_gzip = false;
  std::vector<std::string> serve_metrics_from;  // addresses besides loopback
  // [site] periods: the boards besides the all-time one (Nd, Nw, Nm).
  std::vector<std::string> site_periods = {"7d", "30d"};
  // [site] json: each page's figures also as JSON beside it.
  bool site_json = true;
  // [site] profile_links: "steam" links each player with a Steam id to its
  // public profile; "none" (the default) links none.
  std::string site_profile_links = "none";
  // [site] base_url: the address the site is served from, an http or https
  // URL ending in "/"; empty: none. With it the link previews name the
  // pages and their image by absolute address, and 404.html links by
  // absolute address.
  std::string site_base_url;
};

}  // namespace brindle

#endif
