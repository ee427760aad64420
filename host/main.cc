// main.cc: the brindle command line (placeholder).
#include <cstdio>
int main() { std::puts("brindle"); return 0; }
