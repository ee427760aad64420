// config_file.cc: the brindle configuration file (a GLib key file).
#include "host/cli/config_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

#include "host/cli/config_keys.h"
#include "host/cli/near_name.h"
#include "host/listing/when.h"

namespace brindle {

namespace {

// Strips blanks, tabs and carriage returns from both ends. The "\r" matters because lines_of
// splits at "\n" only, so a file with CRLF line ends leaves one on each line. Text made of nothing
// else gives "" through the npos check, before the subtraction below could go wrong.
std::string trim(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Item i of the result is line i + 1 of the file; the functions that look up a line number rely on
// this, so blank lines and comments stay in.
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
  // For a key, the group of the nearest header above it; empty for a key that stands before any
  // header.
  std::string group;
  std::string key;
};

// A light second reading of the text, needed because GKeyFile does not tell where a key stood.
// parse_settings uses the result only once GKeyFile has accepted the same text, so this function
// reports no syntax errors itself.
std::vector<Entry> entries_of(const std::vector<std::string> &lines) {
  std::vector<Entry> entries;
  std::string current;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string line = trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // For "[site]" the "]" is at index 5, so 4 characters from index 1 give "site". A header
      // without "]" gets length 0 and so an empty name, instead of a count computed from npos.
      current = line.substr(1, line.find(']') == std::string::npos ? 0 : line.find(']') - 1);
      entries.push_back({i + 1, current, ""});
    } else {
      // The key ends at the first "=", so a value may contain more of them. With no "=" at all,
      // find gives npos and the whole line becomes the key.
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
    // There is no early exit: a later match overwrites an earlier one, which is how the last line
    // wins. The test for an empty key keeps headers out.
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
  // A missing opening quote passes on as npos, so the single test of end below covers both a
  // missing opening and a missing closing quote.
  size_t end = begin == std::string::npos ? begin : message.find(close, begin + open.size());
  if (end != std::string::npos) {
    std::string quoted = message.substr(begin + open.size(), end - begin - open.size());
    for (size_t i = 0; i < lines.size(); i++) {
      // An empty quotation would be found in the very first line, so it is refused and the result
      // stays 0, for a line that cannot be told.
      if (!quoted.empty() && lines[i].find(quoted) != std::string::npos) return i + 1;
    }
    return 0;
  }
  // GKeyFile reports this code when a key comes before any group. The entry at fault is then the
  // first line that is neither blank nor a comment.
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

// Lets KeyFilePtr free the key file on each return path of parse_settings, including the early one
// after a failed load.
struct KeyFileDeleter {
  void operator()(GKeyFile *file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Reads one optional key. Each reader returns false and fills *error only
// for a key that is present with a value of the wrong type.
class Reader {
 public:
  // Nothing is copied or owned here: the key file, the lines and the error string must all outlive
  // the Reader. The lines are held by reference, so a temporary vector must not be passed.
  Reader(GKeyFile *file, const std::vector<std::string> &lines, std::string *error)
      : file_(file), lines_(lines), error_(error) {}

  // Also false when the whole group is absent. The readers below ask this first and return true
  // without touching *out, which is how a default set by the caller survives a key the file leaves
  // out.
  bool has(const char *group, const char *key) const {
    return g_key_file_has_key(file_, group, key, nullptr);
  }

  // The value comes back with GKeyFile's escapes resolved, unlike raw(). A null result means
  // failure is set, and fail() frees it; otherwise the string is ours to free once copied.
  bool text(const char *group, const char *key, std::string *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gchar *value = g_key_file_get_string(file_, group, key, &failure);
    if (value == nullptr) return fail(group, key, failure);
    *out = value;
    g_free(value);
    return true;
  }

  // One of `allowed`, which says in words what each means.
  bool integer_choice(const char *group, const char *key,
                      const std::vector<std::pair<gint32, const char *>> &allowed, gint32 *out) {
    if (!has(group, key)) return true;
    std::string shown = raw(group, key);
    gint64 value = 0;
    // The conversion must use up the whole text, so "1x" or "1.0" is no number. The flag is kept
    // rather than returned on, so that a word and a number outside the list end in the same
    // message with the allowed values.
    bool number = g_ascii_string_to_signed(shown.c_str(), 10, G_MININT32, G_MAXINT32, &value,
                                           nullptr) != FALSE;
    std::string names;
    for (size_t i = 0; i < allowed.size(); i++) {
      if (number && value == allowed[i].first) {
        *out = allowed[i].first;
        return true;
      }
      // Builds the list for the error message while searching; a match returns early and drops it.
      // For identity_mode it reads "0 (players told apart by name) or 1 (by account id)"; with
      // three or more choices the earlier ones are parted by commas.
      names += std::string(i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") +
               std::to_string(allowed[i].first) + " (" + allowed[i].second + ")";
    }
    return fail_text(group, key, "Value \u201c" + shown + "\u201d is not allowed: use " + names + ".");
  }

  // Parses the raw text with explicit bounds, so *out is written only after the range is checked
  // and the narrowing cast loses nothing: 4294967295 passes, 4294967296 is an error.
  bool unsigned32(const char *group, const char *key, guint32 *out) {
    if (!has(group, key)) return true;
    std::string shown = raw(group, key);
    guint64 value = 0;
    // A minus sign, a fraction, a word or more than 32 bits is no count of
    // seconds, months or kills.
    if (!g_ascii_string_to_unsigned(shown.c_str(), 10, 0, G_MAXUINT32, &value, nullptr)) {
      return fail_text(group, key,
                       "Value \u201c" + shown + "\u201d is not a whole number from 0 to 4294967295.");
    }
    *out = static_cast<guint32>(value);
    return true;
  }

  bool boolean(const char *group, const char *key, bool *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gboolean value = g_key_file_get_boolean(file_, group, key, &failure);
    // The returned value cannot show a failure, since FALSE is also what a valid "false" gives.
    // Only the GError tells them apart.
    if (failure != nullptr) return fail(group, key, failure);
    *out = value != FALSE;
    return true;
  }

  bool number(const char *group, const char *key, double *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    // g_key_file_get_double reads with g_ascii_strtod: always the C locale.
    double value = g_key_file_get_double(file_, group, key, &failure);
    // As with booleans, 0 is both a valid value and the result on failure, so the GError decides.
    if (failure != nullptr) return fail(group, key, failure);
    *out = value;
    return true;
  }

  // A number that is finite and 0 or more (a factor).
  bool factor(const char *group, const char *key, double *out) {
    // Starts from the caller's default, and an absent key leaves it there, so the default goes
    // through the same check and must itself be finite and not negative.
    double value = *out;
    if (!number(group, key, &value)) return false;
    // The parser accepts words such as "nan" and "inf". NaN compares false with everything, so
    // value < 0.0 alone would let it through.
    if (!std::isfinite(value) || value < 0.0) {
      return fail_text(group, key, "Value \u201c" + raw(group, key) +
                                       "\u201d is not a finite number of 0 or more.");
    }
    *out = value;
    return true;
  }

  // A text that must be one of `choices`.
  bool choice(const char *group, const char *key, const std::vector<const char *> &choices,
              std::string *out) {
    // The default is checked like a value from the file: if it is not among the choices, a file
    // that omits the key is refused.
    std::string value = *out;
    if (!text(group, key, &value)) return false;
    for (const char *allowed : choices) {
      if (value == allowed) {
        *out = value;
        return true;
      }
    }
    std::string names;
    for (size_t i = 0; i < choices.size(); i++) {
      names += std::string(i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + "\u201c" +
               choices[i] + "\u201d";
    }
    return fail_text(group, key, "Value \u201c" + value + "\u201d is not one of " + names + ".");
  }

  // A list separated by ';'; empty items are dropped.
  bool list(const char *group, const char *key, std::vector<std::string> *out) {
    if (!has(group, key)) return true;
    GError *failure = nullptr;
    gsize length = 0;
    gchar **items = g_key_file_get_string_list(file_, group, key, &length, &failure);
    // On failure items is null, which g_strfreev accepts. INVALID_VALUE can also mean a bad escape
    // in the text, so the raw value is fetched to tell an empty value, which is accepted, from a
    // broken one.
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
    // Clearing waits until the read has succeeded, so a list in the file replaces the default
    // rather than adding to it, and a failed read leaves *out alone. "a;;b" gives a and b.
    out->clear();
    for (gsize i = 0; i < length; i++) {
      if (items[i][0] != '\0') out->push_back(items[i]);
    }
    g_strfreev(items);
    return true;
  }

  // Fills *error with `message` after the line, group and key; returns false.
  bool fail_text(const char *group, const char *key, const std::string &message) {
    *error_ = at_line(key_line(lines_, group, key)) + "[" + group + "] " + key + ": " + message;
    // The constant false lets a reader end with return fail_text(...), and stops the chain of &&
    // in parse_settings, so this message is the one the caller sees.
    return false;
  }

 private:
  // The value as the file writes it.
  std::string raw(const char *group, const char *key) const {
    // Unlike g_key_file_get_string this resolves no escapes, so error messages quote what the user
    // typed. An absent key gives "".
    gchar *value = g_key_file_get_value(file_, group, key, nullptr);
    std::string shown = value != nullptr ? value : "";
    g_free(value);
    return shown;
  }

  // Takes ownership of failure, so callers must not free it or use it afterwards. The message is
  // copied out before the error is freed.
  bool fail(const char *group, const char *key, GError *failure) {
    std::string message = failure->message;
    g_error_free(failure);
    return fail_text(group, key, message);
  }

  GKeyFile *file_;
  const std::vector<std::string> &lines_;
  std::string *error_;
};

// Calls read(key) for every key of `group`, in the file's order, until one
// returns false.
template <typename Read>
bool each_key(GKeyFile *file, const char *group, Read read) {
  // An absent group is not an error; there is just nothing to read. The key names live in an array
  // freed before the return, so a callback that keeps a name must copy it.
  if (!g_key_file_has_group(file, group)) return true;
  gchar **keys = g_key_file_get_keys(file, group, nullptr, nullptr);
  bool ok = true;
  for (gchar **key = keys; ok && key != nullptr && *key != nullptr; key++) ok = read(*key);
  g_strfreev(keys);
  return ok;
}

// [aliases]: each key a canonical name or id, its value the others. An
// OTHER listed twice, or a CANONICAL that is also an OTHER, would make the
// merge depend on the order of the file: both are errors.
bool read_aliases(GKeyFile *file, Reader *reader, Settings *settings) {
  const char *group = "aliases";
  if (!g_key_file_has_group(file, group)) return true;
  gchar **keys = g_key_file_get_keys(file, group, nullptr, nullptr);
  bool ok = true;
  for (gchar **key = keys; ok && key != nullptr && *key != nullptr; key++) {
    std::vector<std::string> others;
    ok = reader->list(group, *key, &others);
    // Pairs are stored before the checks below, so after an error settings already holds aliases
    // and should not be used.
    if (ok) settings->aliases.emplace_back(*key, others);
  }
  g_strfreev(keys);
  if (!ok) return false;
  // The first pass fills this map and finds an OTHER listed twice. The second looks up each
  // CANONICAL in the finished map, so it does not matter which of two clashing entries comes
  // first. With "Ann = Bob" and "Bob = Cy", Bob maps to Ann and is then found as a CANONICAL: an
  // error. "Ann = Ann" fails the same way.
  std::map<std::string, std::string> canonical_of;  // OTHER -> its CANONICAL
  for (const auto &alias : settings->aliases) {
    for (const std::string &other : alias.second) {
      // emplace does not overwrite: when the name is already there, at points to the earlier
      // entry, whose CANONICAL the message then names.
      auto [at, added] = canonical_of.emplace(other, alias.first);
      if (!added) {
        return reader->fail_text(group, alias.first.c_str(),
                                 "\u201c" + other + "\u201d is already an alias of \u201c" +
                                     at->second + "\u201d; each name or id may be merged into "
                                     "one player only.");
      }
    }
  }
  for (const auto &alias : settings->aliases) {
    auto at = canonical_of.find(alias.first);
    if (at != canonical_of.end()) {
      return reader->fail_text(group, alias.first.c_str(),
                               "\u201c" + alias.first + "\u201d is the name players are merged "
                               "into, so it cannot also be an alias (of \u201c" + at->second +
                                   "\u201d).");
    }
  }
  return true;
}

// The weapon names are the keys themselves, so the group is walked rather than asked for fixed
// keys. The first value that is not a number ends the walk and fails the load.
bool read_weights(GKeyFile *file, Reader *reader, Settings *settings) {
  return each_key(file, "weapon_weights", [&](const char *key) {
    double weight = 1.0;
    if (!reader->number("weapon_weights", key, &weight)) return false;
    settings->weapon_weights.emplace_back(key, weight);
    return true;
  });
}

// [servers] NAME = FOLDER, in the file's order. A name names a folder of
// the site, so it is kept to letters, digits, '.', '-' and '_'.
bool read_servers(GKeyFile *file, Reader *reader, Settings *settings) {
  return each_key(file, "servers", [&](const char *key) {
    std::string folder;
    if (!reader->text("servers", key, &folder)) return false;
    if (!is_server_name(key)) {
      return reader->fail_text("servers", key,
                               "a server's name is made of letters, digits, \u201c.\u201d, "
                               "\u201c-\u201d and \u201c_\u201d and does not begin with "
                               "\u201c.\u201d (it names a folder of the site)");
    }
    // "name =" reads as a valid empty text, so text() does not catch it; without this test the
    // server would be stored with no folder.
    if (folder.empty()) return reader->fail_text("servers", key, "the folder is empty");
    settings->servers.emplace_back(key, folder);
    return true;
  });
}

// [site] periods: lengths back from now (Nd, Nw, Nm), each once.
bool read_periods(Reader *reader, Settings *settings) {
  // Starts from the periods already in settings, so with no periods key the defaults are checked
  // and stored again by the loop below.
  std::vector<std::string> items = settings->site_periods;
  if (!reader->list("site", "periods", &items)) return false;
  settings->site_periods.clear();
  for (const std::string &item : items) {
    std::time_t start = 0;
    // Only the verdict counts here. The start computed from the present time is dropped and the
    // text itself is kept, so the period can be worked out anew later.
    if (!parse_period_length(item, std::time(nullptr), &start)) {
      return reader->fail_text("site", "periods",
                               "\u201c" + item +
                                   "\u201d is not a period; give Nd, Nw or Nm (days, weeks or "
                                   "calendar months), separated by semicolons");
    }
    // Repeats are dropped without an error and the first place is kept: "30d;4w;30d" gives 30d,
    // 4w. The comparison is by text, so 7d and 1w both stay.
    if (std::find(settings->site_periods.begin(), settings->site_periods.end(), item) ==
        settings->site_periods.end()) {
      settings->site_periods.push_back(item);
    }
  }
  return true;
}

// [site] base_url: an http or https address with a host, and no query,
// fragment or user; kept ending in "/", so that a page's path follows it.
bool read_base_url(Reader *reader, Settings *settings) {
  // Starts empty, not from settings, so an absent key and an empty one both end with the base URL
  // cleared.
  std::string value;
  if (!reader->text("site", "base_url", &value)) return false;
  if (value.empty()) {
    settings->site_base_url.clear();
    return true;
  }
  if (!is_site_base_url(value)) {
    return reader->fail_text("site", "base_url",
                             "\u201c" + value +
                                 "\u201d is not an http or https address with a host and no "
                                 "query or fragment, such as https://stats.example.org/");
  }
  settings->site_base_url = value.back() == '/' ? value : value + "/";
  return true;
}

// Settings that read without fault but cannot give a sound report.
void find_unsound(const std::vector<std::string> &lines, const Settings &settings,
                  std::vector<std::string> *warnings) {
  // Looks at two settings together, so it can run only after both are read. It adds a warning and
  // does not fail the load; the line prefix is left out if the mode did not come from the file.
  if (settings.identity_mode == 1 && !settings.platform_ids) {
    warnings->push_back(at_line(key_line(lines, "brindle", "identity_mode")) +
                        "identity_mode = 1: every player has the same id without platform_ids: "
                        "all players count as one");
  }
}

// An empty key marks the entry as a header, so known must then hold group names, and otherwise the
// keys of the entry's group. The suggestion is added only when closest_name finds one.
std::string unknown(const Entry &entry, const std::vector<std::string> &known) {
  std::string near = closest_name(entry.key.empty() ? entry.group : entry.key, known);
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
    // Compares with the last name only, so each group is listed once as long as kKnownKeys keeps
    // the entries of a group together.
    if (groups.empty() || groups.back() != known.group) groups.push_back(known.group);
  }
  for (const Entry &entry : entries_of(lines)) {
    bool group_known = false, any_key = false;
    std::vector<std::string> keys;
    for (const KnownKey &known : kKnownKeys) {
      if (entry.group != known.group) continue;
      group_known = true;
      // A null key in the table marks a group whose keys are free names; its keys are then not
      // checked.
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

// Both the reader of base_url and callers outside this file can use this check. It works on the
// whole address: first the bytes, then the parsed parts.
bool is_site_base_url(const std::string &value) {
  // Printable ASCII only, nothing that would end an attribute or a tag.
  for (unsigned char c : value) {
    // The unsigned type makes bytes from 0x80 up compare as large values. The bounds shut out the
    // space, control characters, DEL and non-ASCII text, so an international host name must be
    // given in its ASCII form.
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') {
      return false;
    }
  }
  GUri *uri = g_uri_parse(value.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char *scheme = g_uri_get_scheme(uri), *host = g_uri_get_host(uri);
  bool ok = (g_strcmp0(scheme, "http") == 0 || g_strcmp0(scheme, "https") == 0) &&
            host != nullptr && host[0] != '\0' && g_uri_get_userinfo(uri) == nullptr &&
            g_uri_get_query(uri) == nullptr && g_uri_get_fragment(uri) == nullptr;
  g_uri_unref(uri);
  return ok;
}

// With no "/" allowed and no "." in front, a name is one path component and cannot be "." or "..".
// The g_ascii test ignores the locale, so accented letters are refused everywhere.
bool is_server_name(const std::string &name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    if (!g_ascii_isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

// Expects settings to hold the defaults already, as most absent keys leave their field alone.
// Fields are written as they are read, so on false some hold new values and the caller should drop
// the object. warnings may be null; error may not.
bool parse_settings(const std::string &text, Settings *settings, std::string *error,
                    std::vector<std::string> *warnings) {
  KeyFilePtr file(g_key_file_new());
  // Must stay alive and unchanged as long as reader, which keeps a reference to it for finding
  // line numbers.
  std::vector<std::string> lines = lines_of(text);
  GError *failure = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 &failure)) {
    *error = at_line(parse_error_line(lines, failure)) + failure->message;
    g_error_free(failure);
    return false;
  }
  // Runs before any value is read, so a misspelt key is still reported when a bad value makes the
  // load fail further down.
  if (warnings != nullptr) find_unknown(lines, warnings);
  // The header alone sets this, even with no key under it, so an empty [listen] group differs from
  // none at all.
  if (g_key_file_has_group(file.get(), "listen")) settings->listen_given = true;
  Reader reader(file.get(), lines, error);
  const char *main = "brindle";
  // The && chain stops at the first reader that fails, so *error describes one fault. With several
  // faults in a file, the order here decides which is reported, not the order in the file.
  bool ok =
      reader.text(main, "log_dir", &settings->log_dir) &&
         reader.integer_choice(main, "identity_mode",
                               {{0, "players told apart by name"}, {1, "by account id"}},
                               &settings->identity_mode) &&
         reader.unsigned32(main, "min_rate_seconds", &settings->min_rate_seconds) &&
         reader.unsigned32(main, "max_log_age_months", &settings->max_log_age_months) &&
         reader.boolean(main, "weapon_awards_enabled", &settings->weapon_awards_enabled) &&
         reader.boolean(main, "platform_ids", &settings->platform_ids) &&
         reader.choice(main, "log_dialect", {"none", "source"}, &settings->log_dialect) &&
         reader.boolean(main, "accept_partial_logs", &settings->accept_partial_logs) &&
         reader.factor(main, "damage_rating_scale", &settings->damage_rating_scale) &&
         reader.choice(main, "file_order", {"name", "time"}, &settings->file_order) &&
         reader.boolean(main, "skip_duplicate_logs", &settings->skip_duplicate_logs) &&
         read_weights(file.get(), &reader, settings) &&
         reader.list("weapon_awards", "weapons", &settings->award_weapons) &&
         reader.list("banned", "names", &settings->banned_names) &&
         reader.list("banned", "ids", &settings->banned_ids) &&
         read_aliases(file.get(), &reader, settings) &&
         reader.list("report", "bot_names", &settings->bot_names) &&
         reader.unsigned32("report", "rank_min_kills", &settings->rank_min_kills) &&
         reader.text("site", "title", &settings->site_title) &&
         reader.unsigned32("site", "players_per_page", &settings->site_players_per_page) &&
         reader.boolean("site", "json", &settings->site_json) &&
         reader.choice("site", "profile_links", {"none", "steam"}, &settings->site_profile_links) &&
         read_base_url(&reader, settings) &&
         reader.text("listen", "bind", &settings->listen_bind) &&
         reader.text("listen", "secret", &settings->listen_secret) &&
         reader.list("listen", "sources", &settings->listen_sources) &&
         reader.text("listen", "http_bind", &settings->listen_http_bind) &&
         reader.list("listen", "http_sources", &settings->listen_http_sources) &&
         reader.unsigned32("listen", "max_files_per_minute",
                           &settings->listen_max_files_per_minute) &&
         reader.list("dialect", "score_a", &settings->dialect_score_a) &&
         reader.list("dialect", "score_b", &settings->dialect_score_b) &&
         reader.list("dialect", "penalty", &settings->dialect_penalty) &&
         reader.boolean("dialect", "live_play", &settings->dialect_live_play) &&
         read_servers(file.get(), &reader, settings) && read_periods(&reader, settings) &&
         reader.text("serve", "bind", &settings->serve_bind) &&
         reader.text("serve", "log_root", &settings->serve_log_root) &&
         reader.unsigned32("serve", "settle_seconds", &settings->serve_settle_seconds) &&
         reader.unsigned32("serve", "min_rebuild_seconds",
                           &settings->serve_min_rebuild_seconds) &&
         reader.unsigned32("serve", "live_seconds", &settings->serve_live_seconds) &&
         reader.unsigned32("serve", "live_idle_seconds", &settings->serve_live_idle_seconds) &&
         reader.unsigned32("serve", "max_connections", &settings->serve_max_connections) &&
         reader.unsigned32("serve", "idle_seconds", &settings->serve_idle_seconds) &&
         reader.boolean("serve", "gzip", &settings->serve_gzip) &&
         reader.list("serve", "metrics_from", &settings->serve_metrics_from);
  // Left out after a failure, since settings is then only partly filled and a warning could rest
  // on a value not yet read.
  if (ok && warnings != nullptr) find_unsound(lines, *settings, warnings);
  return ok;
}

// Reads the whole file and hands it to parse_settings. A file that cannot be read fails with
// GLib's own message, without a line number, and leaves settings and warnings untouched.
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
  // Copies by length, not up to a zero byte, so parse_settings sees the full contents. The GLib
  // buffer can then be freed before parsing, whatever the outcome.
  std::string text(contents, length);
  g_free(contents);
  return parse_settings(text, settings, error, warnings);
}

}  // namespace brindle
