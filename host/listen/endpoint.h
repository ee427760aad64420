// endpoint.h: the UDP addresses of the collector: ADDR:PORT texts (IPv4, or
// IPv6 in brackets), the sender addresses the socket reports, the folder
// name a source gets from its address, and the [listen] sources items.
#ifndef BRINDLE_HOST_LISTEN_ENDPOINT_H
#define BRINDLE_HOST_LISTEN_ENDPOINT_H

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

// One IPv4 or IPv6 address and port. An IPv4 sender that reaches an IPv6
// socket (::ffff:a.b.c.d) is kept as IPv4, so it matches its sources item.
struct Endpoint {
  int family = 0;          // AF_INET or AF_INET6
  uint8_t address[16]{};   // 4 bytes used for AF_INET
  uint16_t port = 0;       // host byte order
};

// Reads "A.B.C.D:PORT" or "[IPV6]:PORT" (numeric addresses only, port 0 to
// 65535). Returns false with the reason in *error for anything else.
bool parse_endpoint(const std::string &text, Endpoint *out, std::string *error);

// The endpoint of a socket address from recvfrom or getsockname; false for
// a family other than IPv4 and IPv6.
bool endpoint_from_socket(const sockaddr *address, socklen_t length, Endpoint *out);
// Fills *address for bind; returns its length.
socklen_t endpoint_to_socket(const Endpoint &endpoint, sockaddr_storage *address);

// "203.0.113.5:27015" or "[2001:db8::1]:27015".
std::string endpoint_text(const Endpoint &endpoint);
// The folder of a source without a configured name: "203.0.113.5_27015", or
// for IPv6 the address with '-' for each ':' and a 0 for an empty first or
// last group ("2001-db8--1_27015", "0--1_27015").
std::string endpoint_folder_name(const Endpoint &endpoint);
// Bytes that tell endpoints apart, for use as a map key.
std::string endpoint_key(const Endpoint &endpoint);

// A configured source and the folder its stream goes to.
struct NamedSource {
  Endpoint endpoint;
  std::string name;
};

// True for a folder name a configuration may give: 1 to 64 of the bytes
// A-Z a-z 0-9 . _ -, not beginning with '.', and not "status.json".
bool valid_source_name(const std::string &name);

// Reads the [listen] sources items "ADDR:PORT=NAME" (port 1 to 65535).
// Returns false with the item and the reason in *error for an item that is
// malformed, or whose address or name an earlier item already has.
bool parse_sources(const std::vector<std::string> &items, std::vector<NamedSource> *out,
                   std::string *error);

}  // namespace brindle

#endif
