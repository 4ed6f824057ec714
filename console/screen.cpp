#include "console/screen.h"

#include <algorithm>
#include <cstddef>

#include "text/utf8.h"

namespace {

std::size_t rowIndex(int row) { return static_cast<std::size_t>(row - 1); }
std::size_t columnIndex(int column) { return static_cast<std::size_t>(column - 1); }

ScreenCell& cellUnderCursor(Screen& screen) {
  return screen.cells[rowIndex(screen.cursorRow)][columnIndex(screen.cursorColumn)];
}

void blankRow(Screen& screen, int row) {
  screen.cells[rowIndex(row)].fill(ScreenCell{' ', screen.current});
}

}  // namespace

const ScreenCell& cellAt(const Screen& screen, int row, int column) {
  return screen.cells[rowIndex(row)][columnIndex(column)];
}

bool isCellCharacter(char32_t character) { return isSingleCellCharacter(character); }

char32_t cellCharacter(char32_t character) { return isCellCharacter(character) ? character : U'?'; }

void writeCharacter(Screen& screen, char32_t character) {
  cellUnderCursor(screen) = ScreenCell{character, screen.current};
  ++screen.cursorColumn;
  // The cursor never rests past the last column: text ending there leaves it
  // at the start of the next row.
  if (screen.cursorColumn > screen.width) newLine(screen);
}

void newLine(Screen& screen) {
  screen.cursorColumn = 1;
  if (screen.cursorRow < WindowRows) {
    ++screen.cursorRow;
  } else {
    scrollWindow(screen);
  }
}

void scrollWindow(Screen& screen) {
  // Row 25 lies outside the window and keeps whatever it holds.
  std::move(screen.cells.begin() + 1, screen.cells.begin() + WindowRows, screen.cells.begin());
  blankRow(screen, WindowRows);
}

void clearCells(Screen& screen) {
  for (int row = 1; row <= ScreenRows; ++row) blankRow(screen, row);
}
