// config_file.h: the brindle configuration file, a GLib key file with the
// groups [brindle], [weapon_weights], [weapon_awards], [banned] and [listen]. Every
// key is optional; numbers are read in the C locale whatever the user's.
#ifndef BRINDLE_HOST_CONFIG_FILE_H
#define BRINDLE_HOST_CONFIG_FILE_H

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

namespace brindle {

struct Settings {
  std::string log_dir = "samples/logs";
  gint32 identity_mode = 0;
  guint32 min_rate_seconds = 0;
  guint32 max_log_age_months = 11;
  bool weapon_awards_enabled = true;
  std::vector<std::pair<std::string, double>> weapon_weights;
  std::vector<std::string> award_weapons;
  std::vector<std::string> banned_names;
  std::vector<std::string> banned_ids;
  // Player tokens of the form NAME<uid><ID> are read as name, user number
  // and account id (host/observe/platform_ids.h). Changes results: off by
  // default.
  bool platform_ids = false;
  // [listen]: the log collector.
  std::string listen_bind = "0.0.0.0:27500";     // "none": no UDP
  std::string listen_http_bind = "none";          // ADDR:PORT for HTTP
  std::string listen_secret;                     // empty: R datagrams count
  std::vector<std::string> listen_sources;       // ADDR:PORT=NAME items
  std::vector<std::string> listen_http_sources;  // the names HTTP may use; empty: any
  guint32 listen_max_files_per_minute = 30;      // per source; 0: no limit
};

// Reads `path` into *settings over the defaults it already holds. Returns
// true on success; false with GKeyFile's message (which names the offending
// line or value), prefixed by the group and key where one is at fault, in
// *error when the file cannot be read or parsed or a value has the wrong
// type. Groups and keys not listed above are ignored; when `warnings` is
// given, each one adds a message that names its line and, where a known
// name is close (two edits or fewer, or only a different case), that name:
//   line 2: unknown key "identiy_mode" in [brindle]; did you mean "identity_mode"?
//   line 5: unknown group [bannd]; did you mean [banned]?
// The names are the file's bytes, not made safe for a terminal.
bool load_settings(const std::string &path, Settings *settings, std::string *error,
                   std::vector<std::string> *warnings = nullptr);

// Same, from the text of a key file (for tests and for load_settings).
bool parse_settings(const std::string &text, Settings *settings, std::string *error,
                    std::vector<std::string> *warnings = nullptr);

}  // namespace brindle

#endif
