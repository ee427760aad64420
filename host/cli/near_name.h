// near_name.h: the known name closest to a mistyped one, for "did you
// mean" in the configuration file's warnings and the command line's errors.
#ifndef BRINDLE_HOST_CLI_NEAR_NAME_H
#define BRINDLE_HOST_CLI_NEAR_NAME_H

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

// Edits (insert, delete, replace, swap of neighbours) from `a` to `b`.
size_t edit_distance(const std::string &a, const std::string &b);

// The name of `known` closest to `name`, ignoring ASCII case, when it is at
// most two edits away; empty otherwise. The first of equally close names wins.
std::string closest_name(const std::string &name, const std::vector<std::string> &known);

}  // namespace brindle

#endif
