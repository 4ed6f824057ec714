// Every character the game shows, with its cells, as lines "HEX CELLS": the table the page's
// emulator is held against (tests/web/cell_widths_check.mjs).
#include <cstdio>

#include "text/cell_width.h"

int main() {
  constexpr char32_t LastCodePoint = 0x10FFFF;
  for (char32_t c = 0; c <= LastCodePoint; ++c) {
    const int cells = cellWidth(c);
    if (cells != NoCell) std::printf("%X %d\n", static_cast<unsigned>(c), cells);
  }
  return 0;
}
