// file_tree.h: removing a folder with everything below it (a site's
// temporary folder, the matches' results).
#ifndef BRINDLE_HOST_PLATFORM_FILE_TREE_H
#define BRINDLE_HOST_PLATFORM_FILE_TREE_H

#include <string>

namespace brindle {

// Removes `path` and everything below it; symbolic links are removed, not
// followed. Returns false when something could not be removed.
bool remove_tree(const std::string &path);

}  // namespace brindle

#endif
