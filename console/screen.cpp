#include "console/screen.h"

#include <algorithm>
#include <cstddef>

#include "text/unicode_normalisation.h"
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

Screen withClosingLine(const Screen& screen, std::string_view line) {
  Screen shown = screen;
  if (line.empty()) return shown;
  auto& row = shown.cells[ScreenRows - 1];
  for (std::size_t column = 0; column < row.size(); ++column) {
    const char32_t character =
        column < line.size() ? static_cast<unsigned char>(line[column]) : ' ';
    row[column] = ScreenCell{character, row[column].attribute, {}};
  }
  shown.cursorVisible = false;
  return shown;
}

const ScreenCell& cellAt(const Screen& screen, int row, int column) {
  return screen.cells[rowIndex(row)][columnIndex(column)];
}

ScreenCell* cellBeforeCursor(Screen& screen) {
  int row = screen.cursorRow;
  int column = screen.cursorColumn - 1;
  if (column < 1) {
    if (row == 1) return nullptr;
    --row;
    column = screen.width;
  }
  ScreenCell* cell = &screen.cells[rowIndex(row)][columnIndex(column)];
  if (cell->character == WideRightHalf && column > 1) --cell;
  return cell;
}

void writeCharacter(Screen& screen, char32_t character) {
  if (character > 0x7F && isCombiningMark(character)) {
    ScreenCell* base = cellBeforeCursor(screen);
    if (base == nullptr) return;
    // Marks beyond what a cell holds are not shown; the typed text keeps them.
    for (char32_t& mark : base->marks) {
      if (mark == 0) {
        mark = character;
        break;
      }
    }
    return;
  }
  if (character > 0x7F && isWideCharacter(character)) {
    if (screen.cursorColumn == screen.width) newLine(screen);
    cellUnderCursor(screen) = ScreenCell{character, screen.current};
    ++screen.cursorColumn;
    cellUnderCursor(screen) = ScreenCell{WideRightHalf, screen.current};
    ++screen.cursorColumn;
    if (screen.cursorColumn > screen.width) newLine(screen);
    return;
  }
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
  ++screen.rowsScrolled;
}

void clearCells(Screen& screen) {
  for (int row = 1; row <= ScreenRows; ++row) blankRow(screen, row);
  ++screen.clears;
}
