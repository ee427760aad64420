// suggestions.h: the keys to offer when PLAYER names nobody of the run.
#ifndef BRINDLE_HOST_SUGGESTIONS_H
#define BRINDLE_HOST_SUGGESTIONS_H

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

// A player as it may be looked for: its key, and its name when the key is
// something else (the id, in identity mode 1), else empty.
struct KeyCandidate {
  std::string key;
  std::string name;
};

// Up to `most` candidates for a `wanted` key that is none of theirs: first
// those whose key or name equals it ignoring case, then those whose key or
// name contains it ignoring case, then the nearest by edit distance (an
// adjacent swap counts as one edit) within a third of wanted's length (at
// least one); each group by key bytes, the last by distance first. Case is
// folded for valid UTF-8, else for ASCII letters.
std::vector<KeyCandidate> suggest_keys(const std::vector<KeyCandidate> &candidates,
                                       const std::string &wanted, size_t most = 5);

}  // namespace brindle

#endif
