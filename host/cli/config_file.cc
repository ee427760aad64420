// config_file.cc: the brindle configuration file (a GLib key file).
#include "host/cli/config_file.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace brindle {

namespace {

std::string trim(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One group header or key of the file as GKeyFile reads it: `key` is empty
// for a header. Lines count from 1.
struct Entry {
  size_t line;
  std::string group;
  std::string key;
};

std::vector<Entry> entries_of(const std::vector<std::string> &lines) {
  std::vector<Entry> entries;
  std::string current;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string line = trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      current = line.substr(1, line.find(']') == std::string::npos ? 0 : line.find(']') - 1);
      entries.push_back({i + 1, current, ""});
    } else {
      entries.push_back({i + 1, current, trim(line.substr(0, line.find('=')))});
    }
  }
  return entries;
}

// GKeyFile's messages do not count lines; these find the line a message is
// about, so the user can go straight to it. 0 when it cannot be told.

// The line that sets `key` in `[group]` (the last one, as it is the one
// GKeyFile keeps).
size_t key_line(const std::vector<std::string> &lines, const char *group, const char *key) {
  size_t found = 0;
  for (const Entry &entry : entries_of(lines)) {
    if (!entry.key.empty() && entry.group == group && entry.key == key) found = entry.line;
  }
  return found;
}

// The line a parse error quotes, or for a file whose first entry stands
// before any group, that entry.
size_t parse_error_line(const std::vector<std::string> &lines, const GError *failure) {
  std::string message = failure->message;
  const std::string open = "\u201c", close = "\u201d";
  size_t begin = message.find(open);
  size_t end = begin == std::string::npos ? begin : message.find(close, begin + open.size());
  if (end != std::string::npos) {
    std::string quoted = message.substr(begin + open.size(), end - begin - open.size());
    for (size_t i = 0; i < lines.size(); i++) {
      if (!quoted.empty() && lines[i].find(quoted) != std::string::npos) return i + 1;
    }
    return 0;
  }
  if (g_error_matches(failure, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_GROUP_NOT_FOUND)) {
    for (size_t i = 0; i < lines.size(); i++) {
      std::string line = trim(lines[i]);
      if (!line.empty() && line[0] != '#') return i + 1;
    }
  }
  return 0;
}

std::string at_line(size_t line) {
  return line == 0 ? std::string() : "line " + std::to_string(line) + ": ";
}

struct KeyFileDeleter {
  void operator()(GKeyFile *file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Reads one optional key. Each reader returns false and fills *error only
// for a key that is present with a value of the wrong type.
class Reader {
 public:
  Reader(GKeyFile *file, const std::vector<std::string> &lines, std::string *error)
      : file_(file), lines_(lines), error_(error) {}

  bool has(const char *group, const char *key) const {
    return g_key_file_has_key(file_, group, key, nullptr);
  }

  bool text(const char *group, const char *key, std::string *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gchar *value = g_key_file_get_string(file_, group, key, &failure);
    if (value == nullptr) return fail(group, key, failure);
    *out = value;
    g_free(value);
    return true;
  }

  bool integer(const char *group, const char *key, gint32 *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gint value = g_key_file_get_integer(file_, group, key, &failure);
    if (failure != nullptr) return fail(group, key, failure);
    *out = value;
    return true;
  }

  bool unsigned32(const char *group, const char *key, guint32 *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gchar *raw = g_key_file_get_value(file_, group, key, nullptr);
    std::string shown = raw != nullptr ? raw : "";
    g_free(raw);
    guint64 value = g_key_file_get_uint64(file_, group, key, &failure);
    if (failure != nullptr) return fail(group, key, failure);
    // get_uint64 takes a leading minus sign as a wrap-around; neither that
    // nor a value beyond 32 bits is a count of seconds or months.
    if (shown.find('-') != std::string::npos || value > G_MAXUINT32) {
      return fail_text(group, key,
                       "Value \u201c" + shown + "\u201d is not a number from 0 to 4294967295.");
    }
    *out = static_cast<guint32>(value);
    return true;
  }

  bool boolean(const char *group, const char *key, bool *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gboolean value = g_key_file_get_boolean(file_, group, key, &failure);
    if (failure != nullptr) return fail(group, key, failure);
    *out = value != FALSE;
    return true;
  }

  bool number(const char *group, const char *key, double *out) {
    GError *failure = nullptr;
    // g_key_file_get_double reads with g_ascii_strtod: always the C locale.
    double value = g_key_file_get_double(file_, group, key, &failure);
    if (failure != nullptr) return fail(group, key, failure);
    *out = value;
    return true;
  }

  // A list separated by ';'; empty items are dropped.
  bool list(const char *group, const char *key, std::vector<std::string> *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gsize length = 0;
    gchar **items = g_key_file_get_string_list(file_, group, key, &length, &failure);
    if (failure != nullptr) {
      g_strfreev(items);
      // An empty value is an empty list, not an error.
      if (g_error_matches(failure, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_INVALID_VALUE)) {
        gchar *raw = g_key_file_get_value(file_, group, key, nullptr);
        bool empty = raw != nullptr && raw[0] == '\0';
        g_free(raw);
        if (empty) {
          g_error_free(failure);
          out->clear();
          return true;
        }
      }
      return fail(group, key, failure);
    }
    out->clear();
    for (gsize i = 0; i < length; i++) {
      if (items[i][0] != '\0') out->push_back(items[i]);
    }
    g_strfreev(items);
    return true;
  }

 private:
  bool fail(const char *group, const char *key, GError *failure) {
    std::string message = failure->message;
    g_error_free(failure);
    return fail_text(group, key, message);
  }

  bool fail_text(const char *group, const char *key, const std::string &message) {
    *error_ = at_line(key_line(lines_, group, key)) + "[" + group + "] " + key + ": " + message;
    return false;
  }

  GKeyFile *file_;
  const std::vector<std::string> &lines_;
  std::string *error_;
};

bool read_weights(GKeyFile *file, Reader *reader, Settings *settings) {
  const char *group = "weapon_weights";
  if (!g_key_file_has_group(file, group)) return true;
  gchar **keys = g_key_file_get_keys(file, group, nullptr, nullptr);
  bool ok = true;
  for (gchar **key = keys; ok && key != nullptr && *key != nullptr; key++) {
    double weight = 1.0;
    ok = reader->number(group, *key, &weight);
    if (ok) settings->weapon_weights.emplace_back(*key, weight);
  }
  g_strfreev(keys);
  return ok;
}

// The groups and keys the readers of parse_settings read; keep the two
// together. A group with a null key takes any key.
struct KnownKey {
  const char *group;
  const char *key;
};
const KnownKey kKnownKeys[] = {
    {"brindle", "log_dir"},
    {"brindle", "identity_mode"},
    {"brindle", "min_rate_seconds"},
    {"brindle", "max_log_age_months"},
    {"brindle", "weapon_awards_enabled"},
    {"brindle", "platform_ids"},
    {"weapon_weights", nullptr},
    {"weapon_awards", "weapons"},
    {"banned", "names"},
    {"banned", "ids"},
    {"listen", "bind"},
    {"listen", "secret"},
    {"listen", "sources"},
    {"listen", "http_bind"},
    {"listen", "http_sources"},
    {"listen", "max_files_per_minute"},
};

std::string lower(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = g_ascii_tolower(c);
  return out;
}

// Edits (insert, delete, replace, swap of neighbours) from `a` to `b`.
size_t edit_distance(const std::string &a, const std::string &b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The known name closest to `name`, ignoring case, when it is at most two
// edits away; empty otherwise. The first of equally close names wins.
std::string closest(const std::string &name, const std::vector<std::string> &known) {
  std::string best;
  size_t best_distance = 3;
  for (const std::string &candidate : known) {
    size_t distance = edit_distance(lower(name), lower(candidate));
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::string unknown(const Entry &entry, const std::vector<std::string> &known) {
  std::string near = closest(entry.key.empty() ? entry.group : entry.key, known);
  std::string message = at_line(entry.line);
  if (entry.key.empty()) {
    message += "unknown group [" + entry.group + "]";
    if (!near.empty()) message += "; did you mean [" + near + "]?";
  } else {
    message += "unknown key \"" + entry.key + "\" in [" + entry.group + "]";
    if (!near.empty()) message += "; did you mean \"" + near + "\"?";
  }
  return message;
}

// A warning for every group and key no reader reads. Keys of an unknown
// group are not named again.
void find_unknown(const std::vector<std::string> &lines, std::vector<std::string> *warnings) {
  std::vector<std::string> groups;
  for (const KnownKey &known : kKnownKeys) {
    if (groups.empty() || groups.back() != known.group) groups.push_back(known.group);
  }
  for (const Entry &entry : entries_of(lines)) {
    bool group_known = false, any_key = false;
    std::vector<std::string> keys;
    for (const KnownKey &known : kKnownKeys) {
      if (entry.group != known.group) continue;
      group_known = true;
      if (known.key == nullptr) any_key = true;
      else keys.push_back(known.key);
    }
    if (entry.key.empty()) {
      if (!group_known) warnings->push_back(unknown(entry, groups));
    } else if (group_known && !any_key &&
               std::find(keys.begin(), keys.end(), entry.key) == keys.end()) {
      warnings->push_back(unknown(entry, keys));
    }
  }
}

}  // namespace

bool parse_settings(const std::string &text, Settings *settings, std::string *error,
                    std::vector<std::string> *warnings) {
  KeyFilePtr file(g_key_file_new());
  std::vector<std::string> lines = lines_of(text);
  GError *failure = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 &failure)) {
    *error = at_line(parse_error_line(lines, failure)) + failure->message;
    g_error_free(failure);
    return false;
  }
  if (warnings != nullptr) find_unknown(lines, warnings);
  Reader reader(file.get(), lines, error);
  const char *main = "brindle";
  return reader.text(main, "log_dir", &settings->log_dir) &&
         reader.integer(main, "identity_mode", &settings->identity_mode) &&
         reader.unsigned32(main, "min_rate_seconds", &settings->min_rate_seconds) &&
         reader.unsigned32(main, "max_log_age_months", &settings->max_log_age_months) &&
         reader.boolean(main, "weapon_awards_enabled", &settings->weapon_awards_enabled) &&
         reader.boolean(main, "platform_ids", &settings->platform_ids) &&
         read_weights(file.get(), &reader, settings) &&
         reader.list("weapon_awards", "weapons", &settings->award_weapons) &&
         reader.list("banned", "names", &settings->banned_names) &&
         reader.list("banned", "ids", &settings->banned_ids) &&
         reader.text("listen", "bind", &settings->listen_bind) &&
         reader.text("listen", "secret", &settings->listen_secret) &&
         reader.list("listen", "sources", &settings->listen_sources) &&
         reader.text("listen", "http_bind", &settings->listen_http_bind) &&
         reader.list("listen", "http_sources", &settings->listen_http_sources) &&
         reader.unsigned32("listen", "max_files_per_minute",
                           &settings->listen_max_files_per_minute);
}

bool load_settings(const std::string &path, Settings *settings, std::string *error,
                   std::vector<std::string> *warnings) {
  gchar *contents = nullptr;
  gsize length = 0;
  GError *failure = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure)) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  std::string text(contents, length);
  g_free(contents);
  return parse_settings(text, settings, error, warnings);
}

}  // namespace brindle
