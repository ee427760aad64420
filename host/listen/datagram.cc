// datagram.cc: what a game server's log datagram holds.
#include "host/listen/datagram.h"

#include <cstring>

namespace brindle {

namespace {

// Sorts one datagram into accepted log text or a single drop reason, and names those reasons for
// the status. read_datagram checks size and header, then the type, the secret and last the text,
// so the first failed check decides the reason. Accepted text starts after the type and secret and
// ends before the first NUL.
struct DropName {
  const char *key;
  const char *words;
};

// Indexed by the value of Drop, so the order must follow the enum; the assertion below catches a
// missing entry but not two swapped ones.
const DropName kDropNames[] = {
    {"too_short", "too short"},
    {"wrong_header", "wrong header"},
    {"unknown_type", "unknown type"},
    {"not_log_text", "not log text"},
    {"wrong_secret", "wrong secret"},
    {"missing_secret", "missing secret"},
    {"too_large", "too large"},
    {"not_allowed", "not allowed"},
    {"too_many_sources", "beyond the source limit"},
};
static_assert(sizeof kDropNames / sizeof kDropNames[0] == static_cast<size_t>(Drop::kCount),
              "a name for each reason");

DatagramText dropped(Drop reason) {
  DatagramText result;
  result.reason = reason;
  return result;
}

bool begins_log_text(const char *text, size_t length) {
  return length >= 2 && text[0] == 'L' && text[1] == ' ';
}

}  // namespace

const char *drop_key(Drop reason) { return kDropNames[static_cast<size_t>(reason)].key; }
const char *drop_words(Drop reason) { return kDropNames[static_cast<size_t>(reason)].words; }

// Tests only whether `given` begins with the secret; what follows is left to the caller. An empty
// secret matches anything.
bool secret_matches(const char *given, size_t length, const std::string &secret) {
  if (length < secret.size()) return false;
  // No early exit: every byte is compared whatever the first difference.
  volatile unsigned char difference = 0;
  for (size_t i = 0; i < secret.size(); i++) {
    difference = static_cast<unsigned char>(
        difference | (static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i])));
  }
  return difference == 0;
}

DatagramText read_datagram(const char *data, size_t size, const std::string &secret) {
  if (size < 5) return dropped(Drop::kTooShort);
  if (std::memcmp(data, "\xFF\xFF\xFF\xFF", 4) != 0) return dropped(Drop::kWrongHeader);
  const char *text = nullptr;
  size_t length = 0;
  if (data[4] == 'R') {
    if (!secret.empty()) return dropped(Drop::kMissingSecret);
    text = data + 5;
    length = size - 5;
  } else if (data[4] == 'S') {
    const char *given = data + 5;
    size_t given_length = size - 5;
    // The order matters: an empty secret would match, and the subtraction cannot wrap once
    // secret_matches has checked the length. No separator follows the secret, so "L " must come
    // right after it; a longer secret fails there.
    if (secret.empty() || !secret_matches(given, given_length, secret) ||
        !begins_log_text(given + secret.size(), given_length - secret.size())) {
      return dropped(Drop::kWrongSecret);
    }
    text = given + secret.size();
    length = given_length - secret.size();
  } else if (data[4] == 'l') {
    // Compares only the bytes present: "lo" is a cut-off "log " and too short, "lx" an unknown
    // type.
    size_t have = size - 4 < 4 ? size - 4 : 4;
    if (std::memcmp(data + 4, "log ", have) != 0) return dropped(Drop::kUnknownType);
    if (size < 8) return dropped(Drop::kTooShort);
    if (!secret.empty()) return dropped(Drop::kMissingSecret);
    text = data + 8;
    length = size - 8;
  } else {
    return dropped(Drop::kUnknownType);
  }
  // A bare "R" leaves length 0: nothing is searched, and the text check refuses it.
  const void *end = std::memchr(text, '\0', length);
  if (end != nullptr) length = static_cast<size_t>(static_cast<const char *>(end) - text);
  if (!begins_log_text(text, length)) return dropped(Drop::kNotLogText);
  DatagramText result;
  result.accepted = true;
  result.text = text;
  result.length = length;
  return result;
}

}  // namespace brindle
