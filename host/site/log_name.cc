// log_name.cc: NAME<uid><ID> shown as NAME with its ID apart.
#include "host/site/log_name.h"

#include <cstring>

#include "host/site/html_text.h"

namespace brindle {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ShownName shown_name(const char *raw) {
  ShownName shown;
  if (raw == nullptr) return shown;
  size_t n = std::strlen(raw);
  // From the end: '>' ID '<' '>' digits ['-'] '<', with NAME before.
  if (n >= 2 && raw[n - 1] == '>') {
    size_t id_open = n - 1;
    while (id_open > 0 && raw[id_open - 1] != '<' && raw[id_open - 1] != '>') id_open--;
    // raw[id_open - 1] is '<' when the ID is well formed.
    if (id_open >= 2 && raw[id_open - 1] == '<' && id_open < n - 1 && raw[id_open - 2] == '>') {
      size_t uid_end = id_open - 2;  // index of the '>' closing the uid
      size_t uid_open = uid_end;
      while (uid_open > 0 && is_digit(raw[uid_open - 1])) uid_open--;
      bool digits = uid_open < uid_end;
      if (digits && uid_open > 0 && raw[uid_open - 1] == '-') uid_open--;
      if (digits && uid_open >= 2 && raw[uid_open - 1] == '<') {
        size_t name_end = uid_open - 1;
        shown.name = visible_text(raw, name_end);
        shown.id = visible_text(raw + id_open, n - 1 - id_open);
        return shown;
      }
    }
  }
  shown.name = visible_text(raw, n);
  return shown;
}

}  // namespace brindle
