// profile_link.cc: Steam ids to their 64-bit account numbers.
#include "host/site/profile_link.h"

#include <string>

namespace brindle {

namespace {

// Turns either text form of a Steam id into one number by adding its account part to a fixed base,
// then builds the link from that number. Both forms pass through digits_of, so signs, spaces and
// letters are refused; a refused id ends as an empty link.
constexpr guint64 kIndividualBase = 76561197960265728ULL;  // universe 1, individual accounts

// The decimal number of text[from, to), at most `most`; false when empty,
// not all digits, or larger.
bool digits_of(const std::string &text, size_t from, size_t to, guint64 most, guint64 *out) {
  // Ten digits cannot overflow 64 bits, so the value needs comparing with the limit only after the
  // loop. Leading zeros count towards the ten.
  if (from >= to || to - from > 10) return false;
  guint64 value = 0;
  for (size_t i = from; i < to; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<guint64>(text[i] - '0');
  }
  if (value > most) return false;
  *out = value;
  return true;
}

}  // namespace

bool steam64_of(const std::string &id, guint64 *number) {
  guint64 universe = 0, half = 0, account = 0;
  if (id.compare(0, 6, "STEAM_") == 0) {
    size_t first = id.find(':', 6), second = first == std::string::npos ? first : id.find(':', first + 1);
    // The universe is checked but left out of the sum: STEAM_0:1:4242 and STEAM_1:1:4242 both give
    // the base plus 8485.
    if (second == std::string::npos || !digits_of(id, 6, first, 5, &universe) ||
        !digits_of(id, first + 1, second, 1, &half) ||
        !digits_of(id, second + 1, id.size(), 0x7fffffffULL, &account)) {
      return false;
    }
    *number = kIndividualBase + account * 2 + half;
    return true;
  }
  if (id.compare(0, 5, "[U:1:") == 0 && id.size() > 6 && id.back() == ']') {
    if (!digits_of(id, 5, id.size() - 1, 0xffffffffULL, &account)) return false;
    *number = kIndividualBase + account;
    return true;
  }
  return false;
}

std::string steam_profile_url(const std::string &id) {
  guint64 number = 0;
  if (!steam64_of(id, &number)) return "";
  return "https://steamcommunity.com/profiles/" + std::to_string(number);
}

}  // namespace brindle
