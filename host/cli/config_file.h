// config_file.h: the brindle configuration file, a GLib key file with the
// groups [brindle], [weapon_weights], [weapon_awards], [banned], [aliases],
// [report], [site], [listen], [dialect], [servers] and [serve]. Every key is
// optional; numbers are read in the C locale whatever the user's.
#ifndef BRINDLE_HOST_CLI_CONFIG_FILE_H
#define BRINDLE_HOST_CLI_CONFIG_FILE_H

#include <string>
#include <vector>

#include "host/session/settings.h"

namespace brindle {

// A name of [servers]: letters, digits, '.', '-' and '_', not beginning
// with a dot (it names a folder of the site).
bool is_server_name(const std::string &name);

// Whether `value` can be [site] base_url: an http or https address with a
// host, no user, query or fragment, in printable ASCII.
bool is_site_base_url(const std::string &value);

// Reads `path` into *settings over the defaults it already holds. Returns
// true on success; false with GKeyFile's message (which names the offending
// line or value), prefixed by the group and key where one is at fault, in
// *error when the file cannot be read or parsed or a value has the wrong
// type. Groups and keys not listed above are ignored; when `warnings` is
// given, each one adds a message that names its line and, where a known
// name is close (two edits or fewer, or only a different case), that name:
//   line 2: unknown key "identiy_mode" in [brindle]; did you mean "identity_mode"?
//   line 5: unknown group [bannd]; did you mean [banned]?
// The names are the file's bytes, not made safe for a terminal. A setting
// that cannot give a sound report is a warning as well:
//   line 3: identity_mode = 1: every player has the same id without platform_ids: ...
// A value out of its range (identity_mode 2, a negative count, an alias
// listed twice) is an error that names the key, the value and what is
// allowed.
bool load_settings(const std::string &path, Settings *settings, std::string *error,
                   std::vector<std::string> *warnings = nullptr);

// Same, from the text of a key file (for tests and for load_settings).
bool parse_settings(const std::string &text, Settings *settings, std::string *error,
                    std::vector<std::string> *warnings = nullptr);

}  // namespace brindle

#endif
