// served_file.cc: request paths to site files, and their descriptions.
#include "host/serve/served_file.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstring>

namespace brindle {

namespace {

// Turns a request path into a regular file below the site's root and supplies the HTTP values that
// go with it. find_served_file checks the path's text first, and describe then walks the folders
// on disk and fills in size, time and tag. find_compressed takes such a result and looks for its
// .gz neighbour by the same walk. The other functions need no disk: they derive header values from
// the name or the time, or read the conditions a client sends.
bool plain_byte(char c) {
  return g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-';
}

// lstat of `path`: a regular file (regular) or a folder; never a link.
bool stat_plain(const std::string &path, bool want_file, struct stat *info) {
  // lstat looks at the link itself where stat would follow it, so a link fails both tests below.
  if (lstat(path.c_str(), info) != 0) return false;
  return want_file ? S_ISREG(info->st_mode) : S_ISDIR(info->st_mode);
}

bool describe(const std::string &root, const std::string &relative, ServedFile *out) {
  // Every folder on the way must be a folder, not a link to one.
  std::string path = root;
  struct stat info;
  if (!stat_plain(path, false, &info)) return false;
  size_t at = 0;
  for (;;) {
    // For players/a.html the loop checks root/players as a folder, then leaves with
    // root/players/a.html, which must be a regular file.
    size_t slash = relative.find('/', at);
    path += "/" + relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (slash == std::string::npos) break;
    if (!stat_plain(path, false, &info)) return false;
    at = slash + 1;
  }
  if (!stat_plain(path, true, &info)) return false;
  // Filled in only after every check has passed, so on false the caller's struct is unchanged.
  out->relative = relative;
  out->path = path;
  out->size = static_cast<uint64_t>(info.st_size);
  out->mtime_s = static_cast<int64_t>(info.st_mtim.tv_sec);
  char tag[96];
  // Inode, size and time to the nanosecond, in hex and inside the quotes an entity tag needs. A
  // file replaced by one of the same size within the same second still gets another tag.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx.%lx\"",
                static_cast<unsigned long long>(info.st_ino),
                static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec),
                static_cast<unsigned long>(info.st_mtim.tv_nsec));
  out->etag = tag;
  return true;
}

bool ends_with(const std::string &text, const char *end) {
  size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

}  // namespace

// Nothing is decoded: a percent sign or a question mark is no plain byte and fails the path. The
// bare / stands for index.html.
bool find_served_file(const std::string &root, const std::string &request_path, ServedFile *out) {
  if (request_path.empty() || request_path[0] != '/') return false;
  std::string relative = request_path == "/" ? "index.html" : request_path.substr(1);
  // Segments: non-empty, plain bytes, not beginning with a dot (which
  // also rules out "." and "..").
  size_t start = 0;
  // Runs one step past the end so that the last segment is checked like the others. In players/
  // that segment is empty, so the path fails.
  for (size_t i = 0; i <= relative.size(); i++) {
    if (i == relative.size() || relative[i] == '/') {
      if (i == start || relative[start] == '.') return false;
      start = i + 1;
    } else if (!plain_byte(relative[i])) {
      return false;
    }
  }
  return describe(root, relative, out);
}

// The result describes the .gz file itself, with its own size and tag, and its name gives
// application/gzip as the content type.
bool find_compressed(const std::string &root, const ServedFile &file, ServedFile *out) {
  return describe(root, file.relative + ".gz", out);
}

// Extensions are compared with case, and an unknown one gets the general binary type.
const char *content_type_of(const std::string &name) {
  struct Type {
    const char *extension;
    const char *type;
  };
  static const Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".txt", "text/plain; charset=utf-8"},
      {".gz", "application/gzip"},
  };
  for (const Type &type : kTypes) {
    if (ends_with(name, type.extension)) return type.type;
  }
  return "application/octet-stream";
}

// True for a name with a dash and at least 8 lowercase hex digits before its last dot. In
// site-0123abcd.css the digits run back from the dot to the dash, 8 in all. In style.css only the
// e counts.
bool is_hashed_asset(const std::string &name) {
  // Pages and data are left out whatever their names look like, as they change under the same
  // name.
  if (ends_with(name, ".html") || ends_with(name, ".json")) return false;
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  // A dot in a folder's name is not the start of an extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  size_t hex_end = dot;
  size_t hex_start = hex_end;
  while (hex_start > 0 && g_ascii_isxdigit(name[hex_start - 1]) &&
         !g_ascii_isupper(name[hex_start - 1])) {
    hex_start--;
  }
  return hex_end - hex_start >= 8 && hex_start > 0 && name[hex_start - 1] == '-';
}

// A hashed name may be kept for 365 days (31536000 seconds) without asking again; anything else
// for a minute.
const char *cache_control_of(const std::string &name) {
  return is_hashed_asset(name) ? "max-age=31536000, immutable" : "max-age=60";
}

// PNG and .gz are left out, being compressed already.
bool is_compressible(const std::string &name) {
  return ends_with(name, ".html") || ends_with(name, ".css") || ends_with(name, ".js") ||
         ends_with(name, ".json") || ends_with(name, ".svg") || ends_with(name, ".txt");
}

// Gives the fixed form HTTP uses: 0 becomes Thu, 01 Jan 1970 00:00:00 GMT. A time GLib cannot
// represent gives an empty string.
std::string http_date(int64_t seconds) {
  GDateTime *time = g_date_time_new_from_unix_utc(seconds);
  if (time == nullptr) return "";
  // Day and month names in English whatever the locale.
  static const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                kDays[g_date_time_get_day_of_week(time) - 1], g_date_time_get_day_of_month(time),
                kMonths[g_date_time_get_month(time) - 1], g_date_time_get_year(time),
                g_date_time_get_hour(time), g_date_time_get_minute(time),
                g_date_time_get_second(time));
  g_date_time_unref(time);
  return text;
}

// The inverse of http_date, with -1 for null or for text it cannot read. The older HTTP date forms
// are not read.
int64_t parse_http_date(const char *text) {
  if (text == nullptr) return -1;
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char day_name[4] = "", month_name[4] = "";
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // The widths of 3 keep the names within their 4-byte arrays. All seven fields must be read; the
  // day's name is not used further.
  if (std::sscanf(text, "%3s, %d %3s %d %d:%d:%d GMT", day_name, &day, month_name, &year, &hour,
                  &minute, &second) != 7) {
    return -1;
  }
  int month = 0;
  for (int m = 0; m < 12; m++) {
    if (std::strcmp(month_name, kMonths[m]) == 0) month = m + 1;
  }
  if (month == 0) return -1;
  GDateTime *time = g_date_time_new_utc(year, month, day, hour, minute, second);
  // A date that does not exist, such as 30 Feb, ends here.
  if (time == nullptr) return -1;
  int64_t result = g_date_time_to_unix(time);
  g_date_time_unref(time);
  return result;
}

// A missing or empty header matches nothing. In a list such as W/"a", "b" each tag is tried in
// turn. The etag passed in must carry its quotes, as describe writes it.
bool etag_matches(const char *if_none_match, const std::string &etag) {
  if (if_none_match == nullptr) return false;
  std::string list = if_none_match;
  size_t at = 0;
  while (at < list.size()) {
    // Splitting at commas suits the tags made here, which hold only hex digits, dashes and a dot.
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? list.size() : comma + 1;
    gchar *trimmed = g_strstrip(g_strdup(item.c_str()));
    std::string tag = trimmed;
    g_free(trimmed);
    if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);  // a weak comparison suits a GET
    if (tag == "*" || tag == etag) return true;
  }
  return false;
}

bool accepts_gzip(const char *accept_encoding) {
  if (accept_encoding == nullptr) return false;
  gchar **items = g_strsplit(accept_encoding, ",", -1);
  bool accepted = false;
  for (gchar **item = items; *item != nullptr; item++) {
    gchar **parts = g_strsplit(*item, ";", -1);
    std::string coding = g_strstrip(parts[0]);
    bool zero = false;
    for (gchar **parameter = parts + 1; *parameter != nullptr; parameter++) {
      std::string p = g_strstrip(*parameter);
      // Read with a point whatever the locale. A parser expecting a comma would stop at the 0 of
      // q=0.5 and take it for a refusal.
      if (p.rfind("q=", 0) == 0 && g_ascii_strtod(p.c_str() + 2, nullptr) <= 0.0) zero = true;
    }
    g_strfreev(parts);
    if (g_ascii_strcasecmp(coding.c_str(), "gzip") == 0 || coding == "*") accepted = !zero;
  }
  g_strfreev(items);
  return accepted;
}

}  // namespace brindle
