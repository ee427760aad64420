// site_renderer.cc: the pages of a site in the order they are rendered,
// the context every page shares and the writing of a page; each kind of
// page has its file (site_pages.h).
#include "host/site/site_renderer.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "host/observe/platform_ids.h"
#include "host/report/ranking.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/log_name.h"
#include "host/site/page_kit.h"
#include "host/text/text_format.h"
#include "host/site/render_pool.h"
#include "host/site/site_pages.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "unknown"
#endif

namespace brindle {

namespace {

const char *raw_name(const PlayerStats *player) { return display_name_of(player); }

// The first 12 hex digits of the SHA-256 of `bytes`: a file named by its
// content can be cached for ever.
std::string content_hash(const std::string &bytes) {
  gchar *sum = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar *>(bytes.data()), bytes.size());
  std::string digits = std::string(sum).substr(0, 12);
  g_free(sum);
  return digits;
}

// Stands in the head for the page's own path until the page is written.
const char kPageAddress[] = "\x02" "address\x03";

}  // namespace

SiteRenderer::SiteRenderer(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                           const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
                           const SiteExtras &extras)
                           : stats_(stats), config_(config), run_(run), history_(history), files_(files),
                           sink_(sink), extras_(extras), addresses_(stats, config) {
  // Every .mustache file but the pages is a partial. mstch parses every
  // partial it is given on each page, so the pages stay out.
  const std::set<std::string> pages = {"index",   "player", "weapons",         "maps",
                                       "matches", "match",  "scoreboard_rows", "board_rows",
                                       "404",     "scoreboard_figures_rows", "match_more"};
  for (const auto &file : files.all()) {
    const std::string &name = file.first;
    const std::string suffix = ".mustache";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      std::string stem = name.substr(0, name.size() - suffix.size());
      if (pages.count(stem) == 0) partials_[stem] = file.second;
    }
  }
  for (const std::string &stem : pages) {
    std::string name = stem + ".mustache";
    page_partials_[name] = partials_used(files.get(name), partials_);
  }
  script_file_ = "site-" + content_hash(files.get("table.js")) + ".js";
  preview_file_ = "preview-" + content_hash(files.get("preview.png")) + ".png";
  ranking_ = rank_players(stats, run.ranking);
  for (size_t i = 0; i < ranking_.ranked.size(); i++) rank_of_[ranking_.ranked[i]] = i + 1;
  banned_.insert(ranking_.banned.begin(), ranking_.banned.end());
  player_count_ = ranking_.ranked.size() + ranking_.banned.size() + ranking_.bots.size() +
                  ranking_.provisional.size();
  for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
    if (!shown(p).id.empty()) has_ids_ = true;
  }
}

// The pages are rendered on a pool of threads: the tree, the history and
// the templates are only read by then, and each page has its own context.
bool SiteRenderer::render(unsigned threads) {
  prepare_matches();
  // The parts of the long tables first, the other pages after them;
  // then the pages that are put together from parts.
  std::vector<std::function<bool()>> pages, assembled;
  if (extras_.board_only) {
    add_board_pages(&pages, &assembled);
    return run_pool(pages, threads) && run_pool(assembled, threads);
  }
  if (!sink_("style.css", files_.get("style.css")) ||
      !sink_("favicon.svg", files_.get("favicon.svg")) ||
      !sink_(script_file_, files_.get("table.js")) ||
      (!run_.base_url.empty() && !sink_(preview_file_, files_.get("preview.png"))) ||
      !sink_("search-index.js", search_index()) || !not_found_page()) {
    return false;
  }
  for (size_t block = 0; block < search_blocks(); block++) {
    pages.emplace_back([this, block] {
      return sink_(format_text("search-index-%zu.js", block), search_block(block));
    });
  }
  for (Scoreboard &board : scoreboards_) {
    for (ScoreboardTeam &team : board.teams) {
      for (size_t part = 0; part < team.parts.size(); part++) {
        pages.emplace_back([this, &team, part] { return scoreboard_part(&team, part); });
      }
    }
  }
  for (size_t i = 0; i < scoreboards_.size(); i++) {
    assembled.emplace_back([this, i] { return match_page(i); });
  }
  add_board_pages(&pages, &assembled);
  pages.emplace_back([this] { return weapons_page(); });
  pages.emplace_back([this] { return maps_page(); });
  pages.emplace_back([this] { return match_list_pages(); });
  for (const auto *group :
       {&ranking_.ranked, &ranking_.banned, &ranking_.bots, &ranking_.provisional}) {
    for (const PlayerStats *p : *group) pages.emplace_back([this, p] { return player_page(p); });
  }
  if (!run_pool(pages, threads)) return false;
  return run_pool(assembled, threads);
}

// A player's name as shown, with its ID: from the name's own form, or,
// when the host read platform ids out of the names, the account id.
ShownName SiteRenderer::shown(const PlayerStats *p) const {
  ShownName name = shown_name(raw_name(p));
  // An id that names no account (BOT, HLTV, a LAN placeholder) is none.
  if (is_placeholder_id(name.id.c_str())) name.id.clear();
  const char *id = p->display_id != nullptr ? p->display_id : p->id;
  if (name.id.empty() && run_.platform_ids && id != nullptr &&
      std::strcmp(id, raw_name(p)) != 0) {
    name.id = visible_text(id);
  }
  return name;
}

// The context every page shares: head and foot. `description` is the
// link preview's text.
// `on_board`: a page of the board, whose link is then the current one.
mstch::map SiteRenderer::page(const std::string &title, const std::string &root,
                              const std::string &description, bool on_board) const {
  mstch::array servers, boards;
  for (const SiteLink &link : extras_.servers) {
    servers.push_back(map_of("label", link.label, "href", root + extras_.up + link.href,
                             "current", link.current));
  }
  for (const SiteLink &link : extras_.boards) {
    boards.push_back(map_of("label", link.label, "href", root + link.href, "current",
                            link.current && on_board));
  }
  bool has_servers = !servers.empty(), has_boards = !boards.empty();
  return map_of("has_servers", has_servers,
                "servers", std::move(servers),
                "has_boards", has_boards,
                "boards", std::move(boards),
                "title", title,
                "description", description,
                "site_title", extras_.server.empty() ? run_.title : run_.title + ": " + extras_.server,
                "root", root,
                "version", std::string(BRINDLE_VERSION),
                // The newest log's time, not the build's: a rebuild over
                // the same logs writes the same pages.
                "newest", run_.has_span ? shown_time(run_.last_time) : std::string(),
                "files_read", std::to_string(run_.files_read),
                "has_ids", has_ids_,
                "has_match_pages", run_.matches != nullptr,
                "script", script_file_,
                "preview", preview_meta());
}

// The link preview's absolute addresses, false without [site] base_url.
mstch::node SiteRenderer::preview_meta() const {
  if (run_.base_url.empty()) return false;
  std::string here = run_.base_url + extras_.folder;
  return map_of("url", here + kPageAddress, "image", here + preview_file_);
}

// A rendered page with its own address put in the head's place for it.
std::string SiteRenderer::addressed(std::string text, const std::string &relative) const {
  if (run_.base_url.empty()) return text;
  size_t at = text.find(kPageAddress);
  if (at != std::string::npos) text.replace(at, sizeof kPageAddress - 1, relative);
  return text;
}

bool SiteRenderer::not_found_page() const {
  // Served for any address, at any depth: its links start at the root,
  // or at the site's own address when it is known.
  std::string root = run_.base_url.empty() ? std::string("/") : run_.base_url + extras_.folder;
  mstch::map context = page("Page not found", root, "There is no page at this address.");
  return emit("404.html", "404.mustache", context);
}

bool SiteRenderer::emit(const std::string &relative, const std::string &template_name,
                        const mstch::map &context) const {
  return sink_(relative, addressed(mstch::render(files_.get(template_name), context,
                                                page_partials_.at(template_name)),
                                  relative));
}

// emit() with the parts of table i put in place of every rows_marker(i);
// the parts are released once the page is written.
bool SiteRenderer::emit_spliced(const std::string &relative, const std::string &template_name,
                                const mstch::map &context,
                                const std::vector<std::vector<std::string> *> &rows) {
  std::string text =
      mstch::render(files_.get(template_name), context, page_partials_.at(template_name));
  return sink_(relative, splice_rows(addressed(std::move(text), relative), rows));
}

// The rows of one part of a long table: `template_name` over `rows`
// under `key`. The values a row template reads from its page besides its
// row are given beside them.
std::string SiteRenderer::rows_text(const std::string &template_name, const char *key,
                                    mstch::array rows) const {
  return mstch::render(files_.get(template_name),
                       map_of("has_ids", has_ids_, key, std::move(rows)),
                       page_partials_.at(template_name));
}

// A link to a player's page from a page in `root`'s folder depth.
mstch::node SiteRenderer::player_link(const PlayerStats *p, bool from_players) const {
  if (p == nullptr) return false;
  ShownName who = shown(p);
  return map_of("name", who.name, "id", who.id, "href", page_of(p, from_players));
}

// A player's page from the index's folder or from players/; on a period
// board, the all-time site's page of the same player.
std::string SiteRenderer::page_of(const PlayerStats *p, bool from_players) const {
  std::string root = from_players ? "../" : "";
  if (extras_.player_page) return root + extras_.player_page(p);
  return addresses_.href(p, root);
}

bool render_site(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                 const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
                 const SiteExtras &extras, unsigned threads) {
  // One escape for every {{value}}: both quotes included, so a value is
  // safe in an attribute as in text.
  mstch::config::escape = html_escape;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return SiteRenderer(stats, config, run, history, files, sink, extras).render(threads);
}

}  // namespace brindle
