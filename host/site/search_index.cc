// search_index.cc: the index of every player of the site for the search
// box of every page, in two parts so that the first search of a large
// community stays small: search-index.js, the names (and account ids) in
// rank order, and search-index-N.js, the page addresses of each block of
// kSearchBlock players, loaded only for the players a search shows.
#include "host/site/site_pages.h"

#include "host/report/json_writer.h"
#include "host/text/text_format.h"

namespace brindle {

// window.brindleSearch: {ranked, block, names, ids}; the first `ranked`
// players are ranked 1, 2, ... in order, the rest are banned. `ids` is
// empty when no player has one. Names are visible text written as JSON
// strings.
std::string SiteRenderer::search_index() const {
  JsonWriter json;
  json.begin_object();
  json.key("ranked");
  json.uint_value(ranking_.ranked.size());
  json.key("block");
  json.uint_value(kSearchBlock);
  std::vector<std::string> ids;
  bool any_id = false;
  json.key("names");
  json.begin_array();
  for (size_t i = 0; i < searched_count(); i++) {
    ShownName who = shown(searched(i));
    json.string_value(who.name.c_str(), who.name.size());
    any_id = any_id || !who.id.empty();
    ids.push_back(std::move(who.id));
  }
  json.end_array();
  json.key("ids");
  json.begin_array();
  for (size_t i = 0; any_id && i < ids.size(); i++) json.string_value(ids[i].c_str(), ids[i].size());
  json.end_array();
  json.end_object();
  return "// search-index.js: every player of this site, for the search box.\n"
         "window.brindleSearch = " + json.text() + ";\n";
}

size_t SiteRenderer::search_blocks() const {
  return (searched_count() + kSearchBlock - 1) / kSearchBlock;
}

// search-index-N.js: [address, sequence] of the players N * kSearchBlock
// on, in the order of search-index.js.
std::string SiteRenderer::search_block(size_t number) const {
  JsonWriter json;
  json.begin_array();
  for (size_t i = number * kSearchBlock; i < searched_count() && i < (number + 1) * kSearchBlock;
       i++) {
    json.begin_array();
    json.string_value(addresses_.path(searched(i)).c_str());
    json.int_value(searched(i)->sequence);
    json.end_array();
  }
  json.end_array();
  return format_text("(window.brindleSearchBlocks = window.brindleSearchBlocks || {})[%zu] = ",
                     number) +
         json.text() + ";\n";
}

}  // namespace brindle
