// suggestions.h: the keys to offer when PLAYER names nobody of the run.
#ifndef BRINDLE_HOST_SUGGESTIONS_H
#define BRINDLE_HOST_SUGGESTIONS_H

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

// Up to `most` of `keys` for a `wanted` key that is not among them: first
// those equal to it ignoring case, then those containing it ignoring case,
// then the nearest by edit distance (an adjacent swap counts as one edit)
// within a third of wanted's length (at least one); each group by key bytes, the last by
// distance first. Case is folded for valid UTF-8, else for ASCII letters.
std::vector<std::string> suggest_keys(const std::vector<std::string> &keys,
                                      const std::string &wanted, size_t most = 5);

}  // namespace brindle

#endif
