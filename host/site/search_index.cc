// search_index.cc: search-index.js, every player of the site for the
// search box of every page.
#include "host/site/site_pages.h"

#include "host/report/json_writer.h"

namespace brindle {

// search-index.js: every player, ranked first, as a script that sets
// window.brindlePlayers; names are visible text written as JSON strings.
std::string SiteRenderer::search_index() const {
  JsonWriter json;
  json.begin_array();
  auto add = [&](const PlayerStats *p) {
    ShownName who = shown(p);
    auto rank = rank_of_.find(p);
    json.begin_object();
    json.key("name");
    json.string_value(who.name.c_str(), who.name.size());
    json.key("id");
    json.string_value(who.id.c_str(), who.id.size());
    json.key("rank");
    if (rank != rank_of_.end()) json.uint_value(rank->second);
    else json.null_value();
    json.key("sequence");
    json.int_value(p->sequence);
    json.key("url");
    json.string_value(addresses_.path(p).c_str());
    json.end_object();
  };
  for (const PlayerStats *p : ranking_.ranked) add(p);
  for (const PlayerStats *p : ranking_.banned) add(p);
  json.end_array();
  return "// search-index.js: every player of this site, for the search box.\n"
         "window.brindlePlayers = " + json.text() + ";\n";
}

}  // namespace brindle
