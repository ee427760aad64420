// page_kit.h: what every kind of page of the site builds its context
// with: context maps, numbers as shown and as sorted, and the rows of a
// long table rendered in parts and spliced into the finished page.
#ifndef BRINDLE_HOST_SITE_PAGE_KIT_H
#define BRINDLE_HOST_SITE_PAGE_KIT_H

#include <glib.h>
#include <mstch/mstch.hpp>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace brindle {

// The rows of a long table (a match's scoreboard, a page of the board) are
// rendered in parts of this many rows, each a task of the pool, and the
// page is put together from its parts: a large community's match has tens
// of thousands of rows, which as one page would keep one thread busy long
// after the rest, and a board page of a thousand rows held whole by every
// thread at once took a hundred megabytes.
constexpr size_t kRowsPerPart = 250;

// The search box loads the page addresses of the players it shows in
// blocks of this many (search-index-N.js), so a first search of a large
// community transfers the names and a few blocks, not every address.
constexpr size_t kSearchBlock = 64;

// The most bytes a page of the site, or the JSON file beside it, may
// hold: a match too large for one page goes on on further pages, and its
// JSON file on further files (match_part_name()).
constexpr size_t kMostPageBytes = 500000;

inline size_t parts_for(size_t rows) { return (rows + kRowsPerPart - 1) / kRowsPerPart; }

// A context map with each value moved in. mstch::map{{"key", value}, ...}
// copies every value twice (an initializer list's entries are const, and a
// row's nested link map with them), and building the rows is a good part
// of a page's cost. A text value must be a std::string: a bare char pointer
// would make a boolean node.
template <typename Value>
mstch::node node_of(Value &&value) {
  static_assert(!std::is_pointer<std::decay_t<Value>>::value, "give texts as std::string");
  return mstch::node(std::forward<Value>(value));
}

inline void put_entries(mstch::map * /*map*/) {}

template <typename Value, typename... Rest>
void put_entries(mstch::map *map, const char *key, Value &&value, Rest &&...rest) {
  map->emplace(key, node_of(std::forward<Value>(value)));
  put_entries(map, std::forward<Rest>(rest)...);
}

// map_of("key", value, "key", value, ...).
template <typename... Entries>
mstch::map map_of(Entries &&...entries) {
  mstch::map map;
  put_entries(&map, std::forward<Entries>(entries)...);
  return map;
}

// Every entry of `from` put into `into`, over an entry of the same key.
void merge(mstch::map *into, mstch::map from);

// A time of the logs as the site shows it: local date, hour and minute
// and the zone's abbreviation ("2025-11-08 21:00 CET"); "-" for none.
std::string shown_time(gint32 calendar_time);

// A count as the pages show it: from 10,000 on, grouped by thousands
// with commas ("12,345"); below, as it is ("9999").
std::string grouped(gint64 value);

// Shown with `digits` decimals; "-" when not a number.
std::string shown_double(double value, int digits);

// The exact value for sorting and for checks; empty when not finite, so
// that such rows sort last.
std::string exact_double(double value);

// A skill with one decimal, "-" when the player's rating did not change
// in the match.
std::string shown_skill(bool has, double value);

// What a page's context holds in place of the rows of its table number
// `table`: the rows are spliced into the rendered page there, instead of
// going through the context, which mstch copies several times over (the
// scoreboard of a large match is megabytes). No value from a log can
// make the marker: log text is shown with its control bytes made
// visible.
std::string rows_marker(size_t table);

// `text` with the parts of table i put in place of every rows_marker(i);
// a \x02 that begins no marker stays as it is. The parts are released.
std::string splice_rows(std::string text, const std::vector<std::vector<std::string> *> &rows);

// The partials a page can reach: mstch parses every partial it is given
// on each page, so a page is given only those of `partials` whose names
// occur in its text or in the text of a partial it reaches. A name that
// merely occurs costs a parse; a partial that is used always has its name
// in the text.
std::map<std::string, std::string> partials_used(
    const std::string &text, const std::map<std::string, std::string> &partials);

}  // namespace brindle

#endif
