// duplicates.h: the same log twice. A log copied into a folder under a
// second name is counted twice; brindle check names such files, the text
// report warns of them, and skip_duplicate_logs reads only the first of
// each.
#ifndef BRINDLE_HOST_LISTING_DUPLICATES_H
#define BRINDLE_HOST_LISTING_DUPLICATES_H

#include <string>
#include <vector>

namespace brindle {

// The groups of byte-identical regular files among `paths`, each group in
// the order of `paths` (a run's reading order: its first is the one read),
// groups in the order of their first files. Empty files, and files that
// cannot be read, are in no group.
std::vector<std::vector<size_t>> identical_files(const std::vector<std::string> &paths);

}  // namespace brindle

#endif
