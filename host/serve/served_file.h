// served_file.h: which file of the site folder a request path names, and
// how it is described to the client (type, validators, caching). Only
// names the site itself writes are served: plain segments of letters,
// digits, '.', '_' and '-', none beginning with a dot, no symbolic link on
// the way, no folder (so no listing).
#ifndef BRINDLE_HOST_SERVE_SERVED_FILE_H
#define BRINDLE_HOST_SERVE_SERVED_FILE_H

#include <cstdint>
#include <string>

namespace brindle {

struct ServedFile {
  std::string relative;  // "players/oskar-702370082a6a.html"
  std::string path;      // root joined with relative
  uint64_t size = 0;
  int64_t mtime_s = 0;   // modification time, seconds
  std::string etag;      // quoted, from inode, size and modification time
};

// The file `request_path` names below `root` ("/" is "index.html"). False
// for a path that is not made of plain segments (any '%', "..", a segment
// beginning with '.', an empty segment, a byte outside the allowed ones),
// for a symbolic link anywhere below root, and for what is not a regular
// file.
bool find_served_file(const std::string &root, const std::string &request_path, ServedFile *out);

// The same test for a file beside a found one: `relative` + ".gz".
bool find_compressed(const std::string &root, const ServedFile &file, ServedFile *out);

// The Content-Type for a file name, by its extension.
const char *content_type_of(const std::string &name);

// True for an asset whose name carries its content's hash
// ("table-3f9a0c1d2e4b.js"): it never changes under that name.
bool is_hashed_asset(const std::string &name);

// The Cache-Control value for a file name.
const char *cache_control_of(const std::string &name);

// True for types worth sending compressed.
bool is_compressible(const std::string &name);

// "Mon, 04 Jan 2027 12:55:29 GMT"; and back, -1 when it does not read.
std::string http_date(int64_t seconds);
int64_t parse_http_date(const char *text);

// True when an If-None-Match value names `etag` (or is "*").
bool etag_matches(const char *if_none_match, const std::string &etag);

// True when an Accept-Encoding value takes gzip (not with q=0).
bool accepts_gzip(const char *accept_encoding);

}  // namespace brindle

#endif
