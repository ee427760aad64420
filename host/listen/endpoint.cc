// endpoint.cc: the UDP addresses of the collector.
#include "host/listen/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <set>

namespace brindle {

namespace {

// Converts UDP addresses between configuration text, socket structures, folder names and map keys,
// with Endpoint as the common form. Text comes in through parse_endpoint and senders through
// endpoint_from_socket; both store address bytes in network order and the port in host order, so
// the same sender gives the same endpoint_key either way. parse_sources builds on parse_endpoint
// and uses those keys to find duplicates. The parsing functions write their result only on
// success, and nothing here keeps state between calls.
const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// Decimal digits only, at most 65535; false for an empty or signed text.
bool parse_port(const std::string &text, uint16_t *port) {
  // The length limit comes before the arithmetic: five digits reach 99999 at most, which fits 32
  // bits. Leading zeros count as digits, so "00080" is read as 80 and "000080" is refused.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  // Still needed after the length check, for 65536 to 99999.
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// The bare address without brackets or port. inet_ntop writes one short form, so differently
// spelled texts of the same IPv6 address give the same display text and folder name.
std::string address_text(const Endpoint &endpoint) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(endpoint.family, endpoint.address, text, sizeof text);
  return text;
}

}  // namespace

bool parse_endpoint(const std::string &text, Endpoint *out, std::string *error) {
  Endpoint endpoint;
  std::string host;
  std::string port;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    // A ':' must follow the bracket at once. "[::1]" and "[::1]27015" fail here, while "[::1]:"
    // goes on with an empty port that parse_port refuses.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *error = "\"" + text + "\" is not [IPV6]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    endpoint.family = AF_INET6;
  } else {
    size_t colon = text.find(':');
    // A second colon means an IPv6 address without brackets, where the port could not be told from
    // the last group.
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
      *error = "\"" + text + "\" is not ADDR:PORT (an IPv6 address goes in brackets)";
      return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    endpoint.family = AF_INET;
  }
  // inet_pton looks nothing up: host names and short forms such as "127.1" are refused. It writes
  // 4 or 16 bytes according to the family.
  if (inet_pton(endpoint.family, host.c_str(), endpoint.address) != 1) {
    *error = "\"" + host + "\" is not a numeric " +
             (endpoint.family == AF_INET ? "IPv4" : "IPv6") + " address";
    return false;
  }
  if (!parse_port(port, &endpoint.port)) {
    *error = "\"" + port + "\" is not a port from 0 to 65535";
    return false;
  }
  *out = endpoint;
  return true;
}

bool endpoint_from_socket(const sockaddr *address, socklen_t length, Endpoint *out) {
  Endpoint endpoint;
  // The length is checked along with the family, so the copy below never reads past what the
  // caller supplied.
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4;
    // Copied rather than read through a cast pointer, which avoids alignment and aliasing trouble.
    std::memcpy(&v4, address, sizeof v4);
    endpoint.family = AF_INET;
    std::memcpy(endpoint.address, &v4.sin_addr, 4);
    endpoint.port = ntohs(v4.sin_port);
  } else if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    endpoint.port = ntohs(v6.sin6_port);
    if (std::memcmp(&v6.sin6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0) {
      endpoint.family = AF_INET;
      std::memcpy(endpoint.address, reinterpret_cast<const uint8_t *>(&v6.sin6_addr) + 12, 4);
    } else {
      endpoint.family = AF_INET6;
      std::memcpy(endpoint.address, &v6.sin6_addr, 16);
    }
  } else {
    return false;
  }
  *out = endpoint;
  return true;
}

socklen_t endpoint_to_socket(const Endpoint &endpoint, sockaddr_storage *address) {
  std::memset(address, 0, sizeof *address);
  if (endpoint.family == AF_INET) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(endpoint.port);
    std::memcpy(&v4.sin_addr, endpoint.address, 4);
    std::memcpy(address, &v4, sizeof v4);
    // The length of the structure for this family, not of the whole sockaddr_storage.
    return sizeof v4;
  }
  // Any family but AF_INET is written as IPv6, so the endpoint must have been filled in first.
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(endpoint.port);
  std::memcpy(&v6.sin6_addr, endpoint.address, 16);
  std::memcpy(address, &v6, sizeof v6);
  return sizeof v6;
}

std::string endpoint_text(const Endpoint &endpoint) {
  std::string address = address_text(endpoint);
  if (endpoint.family == AF_INET6) address = "[" + address + "]";
  return address + ":" + std::to_string(endpoint.port);
}

std::string endpoint_folder_name(const Endpoint &endpoint) {
  std::string name = address_text(endpoint);
  // "::1" as "0--1": no name begins with '-', which tools take for an option.
  if (name.front() == ':') name.insert(0, "0");
  // "fe80::" becomes "fe80::0" here and "fe80--0" below. The zeros go in before the colons are
  // replaced, because the tests look for ':'.
  if (name.back() == ':') name += "0";
  for (char &c : name) {
    if (c == ':') c = '-';
  }
  return name + "_" + std::to_string(endpoint.port);
}

// One byte for the family, 4 or 16 address bytes, then the port with its high byte first: 7 or 19
// bytes in all. Port 27015 is 0x6987 and ends the key as 0x69, 0x87. The key may contain NULs, so
// it must be handled with its size.
std::string endpoint_key(const Endpoint &endpoint) {
  std::string key(1, static_cast<char>(endpoint.family == AF_INET ? 4 : 6));
  key.append(reinterpret_cast<const char *>(endpoint.address),
             endpoint.family == AF_INET ? 4 : 16);
  key += static_cast<char>(endpoint.port >> 8);
  key += static_cast<char>(endpoint.port & 0xFF);
  return key;
}

bool valid_source_name(const std::string &name) {
  // Refusing a leading '.' also rules out "." and "..", and '/' is not among the bytes below, so a
  // name stays a single path component.
  if (name.empty() || name.size() > 64 || name[0] == '.' || name == "status.json") return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool parse_sources(const std::vector<std::string> &items, std::vector<NamedSource> *out,
                   std::string *error) {
  // Gathered locally, so *out is untouched when a later item fails.
  std::vector<NamedSource> sources;
  std::set<std::string> keys;
  std::set<std::string> names;
  for (const std::string &item : items) {
    auto fail = [&](const std::string &why) {
      *error = "item \"" + item + "\": " + why;
      return false;
    };
    // Split at the first '='. A further one lands in the name, where valid_source_name refuses it.
    size_t equals = item.find('=');
    if (equals == std::string::npos) return fail("is not ADDR:PORT=NAME");
    NamedSource source;
    std::string why;
    if (!parse_endpoint(item.substr(0, equals), &source.endpoint, &why)) return fail(why);
    if (source.endpoint.port == 0) return fail("port 0 is no sender's port");
    source.name = item.substr(equals + 1);
    if (!valid_source_name(source.name)) {
      return fail("the name must be 1 to 64 letters, digits, '.', '_' or '-', "
                  "not beginning with '.'");
    }
    // Compares the parsed address, not its spelling: "[::1]:5" and "[0:0:0:0:0:0:0:1]:5" count as
    // the same.
    if (!keys.insert(endpoint_key(source.endpoint)).second) {
      return fail("the address is given twice");
    }
    if (!names.insert(source.name).second) return fail("the name is given twice");
    sources.push_back(source);
  }
  *out = sources;
  return true;
}

}  // namespace brindle
