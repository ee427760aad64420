// near_name.cc: edit distance and the closest known name.
#include "host/cli/near_name.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace brindle {

namespace {

// Finds the known name nearest to a mistyped word. closest_name folds both names to lower case
// here, measures each candidate with edit_distance and keeps the nearest.
std::string lower(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = g_ascii_tolower(c);
  return out;
}

}  // namespace

size_t edit_distance(const std::string &a, const std::string &b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // d[i][j] is the cost of turning the first i bytes of `a` into the first j of `b`; against an
  // empty prefix that is the length.
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
      // Swapped neighbours cost one edit: "stie" to "site" gives d[1][1] + 1 = 1, not two
      // replacements.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string closest_name(const std::string &name, const std::vector<std::string> &known) {
  std::string best;
  // With the strict test below, 3 admits distances 0 to 2.
  size_t best_distance = 3;
  for (const std::string &candidate : known) {
    size_t distance = edit_distance(lower(name), lower(candidate));
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace brindle
