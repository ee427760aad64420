// suggestions.cc: near matches of an unknown player key.
#include "host/explain/suggestions.h"

#include <glib.h>

#include <algorithm>
#include <set>
#include <utility>

namespace brindle {

namespace {

std::string folded(const std::string &text) {
  gchar *fold = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)
                    ? g_utf8_casefold(text.data(), static_cast<gssize>(text.size()))
                    : g_ascii_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out = fold;
  g_free(fold);
  return out;
}

// Edits (insert, delete, replace, swap of neighbours) from a to b over
// bytes; the caller keeps the lengths close, so the table stays small.
size_t edit_distance(const std::string &a, const std::string &b) {
  const size_t n = a.size(), m = b.size();
  std::vector<size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (size_t j = 0; j <= m; j++) previous[j] = j;
  for (size_t i = 1; i <= n; i++) {
    current[0] = i;
    for (size_t j = 1; j <= m; j++) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

}  // namespace

std::vector<std::string> suggest_keys(const std::vector<std::string> &keys,
                                      const std::string &wanted, size_t most) {
  const std::string want = folded(wanted);
  const size_t limit = std::max<size_t>(1, (want.size() + 2) / 3);
  std::vector<std::string> same_case, containing;
  std::vector<std::pair<size_t, std::string>> near;
  for (const std::string &key : keys) {
    if (key == wanted) continue;
    std::string fold = folded(key);
    if (fold == want) {
      same_case.push_back(key);
    } else if (!want.empty() && fold.find(want) != std::string::npos) {
      containing.push_back(key);
    } else {
      size_t gap = fold.size() > want.size() ? fold.size() - want.size() : want.size() - fold.size();
      if (gap > limit) continue;  // at least `gap` edits apart
      size_t distance = edit_distance(fold, want);
      if (distance <= limit) near.emplace_back(distance, key);
    }
  }
  std::sort(same_case.begin(), same_case.end());
  std::sort(containing.begin(), containing.end());
  std::sort(near.begin(), near.end());
  std::vector<std::string> out;
  std::set<std::string> taken;
  auto offer = [&](const std::string &key) {
    if (out.size() < most && taken.insert(key).second) out.push_back(key);
  };
  for (const std::string &key : same_case) offer(key);
  for (const std::string &key : containing) offer(key);
  for (const auto &entry : near) offer(entry.second);
  return out;
}

}  // namespace brindle
