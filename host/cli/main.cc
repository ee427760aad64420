// main.cc: the brindle program's entry point.
// Messages may use the user's language and character set, but numbers are
// always read and written in the C locale.
#include <clocale>

#include "host/cli/app.h"

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return brindle::run_brindle(argc, argv);
}
