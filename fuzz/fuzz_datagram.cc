// fuzz_datagram.cc: libFuzzer target for what the collector reads off the
// network: a datagram under each secret setting, an HTTP request body, and
// the address texts of its configuration. A datagram's text must lie inside
// the datagram, begin with "L " and hold no NUL; a body gives whole lines
// that each begin with "L " and hold no NUL, every line of it kept or
// counted; a folder name made from an address must be a plain name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/listen/datagram.h"
#include "host/listen/endpoint.h"
#include "host/listen/http_body.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_datagram(const char *data, size_t size, const std::string &secret) {
  brindle::DatagramText got = brindle::read_datagram(data, size, secret);
  if (!got.accepted) {
    require(got.reason != brindle::Drop::kCount);
    return;
  }
  require(got.text >= data && got.length <= size &&
          static_cast<size_t>(got.text - data) <= size - got.length);
  require(got.length >= 2 && got.text[0] == 'L' && got.text[1] == ' ');
  require(std::memchr(got.text, '\0', got.length) == nullptr);
}

void check_body(const char *data, size_t size) {
  brindle::HttpBodyLines got;
  brindle::read_http_body(data, size, &got);
  const std::string &text = got.text;
  require(text.empty() || text.back() == '\n');
  require(std::memchr(text.data(), '\0', text.size()) == nullptr);
  uint64_t lines = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    require(end - at >= 2 && text[at] == 'L' && text[at + 1] == ' ');
    require(end - at < brindle::kMaxDatagram);
    at = end + 1;
    lines++;
  }
  // Every line of the body is kept or counted, and none is made up.
  uint64_t body_lines = 0;
  for (size_t i = 0; i < size; i++) body_lines += data[i] == '\n' ? 1 : 0;
  if (size > 0 && data[size - 1] != '\n') body_lines++;
  require(lines + got.not_log_text + got.too_large == body_lines);
  // The newer prefix becomes three bytes shorter and a classic line stays
  // as it is: only a last line without its newline grows, by that newline.
  require(text.size() <= size + 1);
}

void check_endpoint(const std::string &text) {
  brindle::Endpoint endpoint;
  std::string error;
  if (!brindle::parse_endpoint(text, &endpoint, &error)) {
    require(!error.empty());
    return;
  }
  std::string folder = brindle::endpoint_folder_name(endpoint);
  require(!folder.empty() && folder[0] != '.' && folder.find('/') == std::string::npos);
  // What was read is what would be written back.
  brindle::Endpoint again;
  require(brindle::parse_endpoint(brindle::endpoint_text(endpoint), &again, &error));
  require(brindle::endpoint_key(again) == brindle::endpoint_key(endpoint));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  // An exact-size copy, so a read past the datagram is caught.
  std::vector<char> datagram(bytes, bytes + size);
  const char *data = datagram.empty() ? "" : datagram.data();
  check_datagram(data, size, "");
  check_datagram(data, size, "s3cret");
  // The first bytes as a secret of their own: it then matches itself.
  size_t cut = size < 8 ? size : 8;
  check_datagram(data, size, std::string(data, cut));
  check_body(data, size);
  check_endpoint(std::string(data, size));
  std::vector<brindle::NamedSource> sources;
  std::string error;
  if (brindle::parse_sources({std::string(data, size)}, &sources, &error)) {
    require(sources.size() == 1 && brindle::valid_source_name(sources[0].name));
  }
  return 0;
}
