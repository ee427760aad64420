// suggestions.cc: near matches of an unknown player key.
#include "host/explain/suggestions.h"

#include <glib.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace brindle {

namespace {

// Ranks known keys by how closely they resemble one that was not found. suggest_keys folds the
// wanted text once; match folds a key or name and puts it in a group, calling edit_distance only
// when the cheaper tests fail. The results are then sorted and repeated keys skipped until enough
// are taken. Comparison is over folded bytes, not letters.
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
  // Three rows are enough: before is row i-2, needed for swaps, previous is row i-1, and current
  // is being filled.
  std::vector<size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (size_t j = 0; j <= m; j++) previous[j] = j;
  for (size_t i = 1; i <= n; i++) {
    current[0] = i;
    for (size_t j = 1; j <= m; j++) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For "ab" and "ba" this gives before[0] + 1 = 1, where two replacements would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  // The last swap put the finished row here; with an empty a it is still row 0, which is m
  // insertions.
  return previous[m];
}

// The order is the ranking: a smaller value sorts first, and kNone loses to any match.
enum Group { kSameCase, kContaining, kNear, kNone };

struct Match {
  Group group = kNone;
  size_t distance = 0;
  bool operator<(const Match &o) const {
    return std::tie(group, distance) < std::tie(o.group, o.distance);
  }
};

// How well one text matches the folded `want`.
Match match(const std::string &text, const std::string &want, size_t limit) {
  Match m;
  if (text.empty()) return m;
  std::string fold = folded(text);
  if (fold == want) {
    m.group = kSameCase;
  } else if (!want.empty() && fold.find(want) != std::string::npos) {
    m.group = kContaining;
  } else {
    size_t gap = fold.size() > want.size() ? fold.size() - want.size() : want.size() - fold.size();
    if (gap > limit) return m;  // at least `gap` edits apart
    size_t distance = edit_distance(fold, want);
    if (distance <= limit) {
      m.group = kNear;
      m.distance = distance;
    }
  }
  return m;
}

}  // namespace

std::vector<KeyCandidate> suggest_keys(const std::vector<KeyCandidate> &candidates,
                                       const std::string &wanted, size_t most) {
  const std::string want = folded(wanted);
  // A third rounded up: six bytes give 8 / 3 = 2, just enough to turn "e" into the two bytes of an
  // accented one.
  const size_t limit = std::max<size_t>(1, (want.size() + 2) / 3);
  std::vector<std::pair<Match, const KeyCandidate *>> found;
  for (const KeyCandidate &candidate : candidates) {
    if (candidate.key == wanted) continue;
    Match best = std::min(match(candidate.key, want, limit), match(candidate.name, want, limit));
    if (best.group != kNone) found.emplace_back(best, &candidate);
  }
  std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
    if (a.first < b.first || b.first < a.first) return a.first < b.first;
    return a.second->key < b.second->key;
  });
  std::vector<KeyCandidate> out;
  std::set<std::string> taken;
  for (const auto &entry : found) {
    if (out.size() == most) break;
    // The list is sorted, so a key that occurs twice keeps its better match.
    if (taken.insert(entry.second->key).second) out.push_back(*entry.second);
  }
  return out;
}

}  // namespace brindle
