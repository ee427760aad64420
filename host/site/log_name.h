// log_name.h: how the site shows a player's name. Logs of the common form
// write a player as NAME<uid><ID>; the site shows NAME and the ID apart.
// Display only: the player's key and file name do not change.
#ifndef BRINDLE_HOST_SITE_LOG_NAME_H
#define BRINDLE_HOST_SITE_LOG_NAME_H

#include <string>

namespace brindle {

struct ShownName {
  std::string name;  // visible text (html_text.h), not yet escaped
  std::string id;    // the ID as visible text; empty when the name has no such form
};

// `raw` (log bytes, may be null) split when it is a non-empty NAME followed
// by <uid> (an optional '-' and digits) and a non-empty <ID> that holds no
// angle bracket, at its very end; otherwise the whole text as the name.
ShownName shown_name(const char *raw);

}  // namespace brindle

#endif
