// datagram.h: what a game server's log datagram holds. A log datagram is
// FF FF FF FF, then 'R' and the text, 'S', the secret and the text, or (older
// engines) "log " and the text; the text ends at its first NUL.
#ifndef BRINDLE_HOST_LISTEN_DATAGRAM_H
#define BRINDLE_HOST_LISTEN_DATAGRAM_H

#include <cstddef>
#include <string>

namespace brindle {

// The largest datagram the collector reads; a larger one is dropped.
constexpr size_t kMaxDatagram = 64 * 1024;

// Why a datagram was not written. The first group is decided from the
// datagram itself, the last two from its sender alone.
enum class Drop {
  kTooShort,        // fewer than five bytes, or "log" cut short
  kWrongHeader,     // the first four bytes are not FF FF FF FF
  kUnknownType,     // not R, S or "log "
  kNotLogText,      // the text does not begin with "L "
  kWrongSecret,     // an S datagram whose secret is not the configured one
  kMissingSecret,   // R or "log " while a secret is configured
  kTooLarge,        // more than kMaxDatagram bytes
  kNotAllowed,      // a sender that the configured sources do not list
  kTooManySources,  // a sender beyond the limit of distinct senders
  kCount
};

// "too_short", ...: the key in status.json.
const char *drop_key(Drop reason);
// "too short", ...: the words of the status line.
const char *drop_words(Drop reason);

// The log text of a datagram, or why it was dropped.
struct DatagramText {
  bool accepted = false;
  Drop reason = Drop::kCount;  // set when not accepted
  const char *text = nullptr;  // points into the datagram; up to its first NUL
  size_t length = 0;
};

// Reads `size` bytes of `data`. With an empty `secret` the R and "log " forms
// count and an S datagram is dropped as a wrong secret (it cannot be
// checked); otherwise only an S datagram whose bytes after 'S' begin with
// exactly `secret`, followed by "L ", counts. Does not check the size limit.
DatagramText read_datagram(const char *data, size_t size, const std::string &secret);

// True when the first secret.size() bytes of `given` (of `length` bytes) are
// `secret`. The time taken depends on the lengths only, not on where the
// bytes differ.
bool secret_matches(const char *given, size_t length, const std::string &secret);

}  // namespace brindle

#endif
