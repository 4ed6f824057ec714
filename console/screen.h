#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/cell_characters.h"

// The colours of one cell, and the console's current colours.
struct TextAttribute {
  std::uint8_t foregroundColour = 7;  // 0..15, PC text-screen colour numbers
  std::uint8_t backgroundColour = 0;  // 0..7
  bool blink = false;
  friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

// The combining marks a cell holds on its character: pointed Hebrew with its cantillation takes
// up to four on one letter (a dagesh, a vowel, a shin or sin dot and an accent).
constexpr std::size_t MarksPerCell = 4;
// The second cell of a wide character (CJK, emoji): beyond every code point, so never a
// character of its own.
constexpr char32_t WideRightHalf = 0x110000;

struct ScreenCell {
  char32_t character = ' ';  // codes 32..126, the characters beyond ASCII of a question file,
                             // or WideRightHalf
  TextAttribute attribute;
  std::array<char32_t, MarksPerCell> marks{};  // combining marks drawn on it; 0 for none
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

constexpr int ScreenRows = 25;  // row 25 lies outside the text window
constexpr int ScreenColumns = 80;
constexpr int WindowRows = 24;  // rows 1..24 are printed on and scroll

// The character codes 32 to 126.
constexpr bool isPrintable(char character) { return character >= 32 && character <= 126; }

// The screen model. Rows and columns are 1-based in the interface; cells are
// stored 0-based, cells[row - 1][column - 1].
struct Screen {
  std::array<std::array<ScreenCell, ScreenColumns>, ScreenRows> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;  // shown only while a line input waits for keys
  TextAttribute current;       // given to every cell written from now on
  int width = ScreenColumns;   // 80, or 40 once setWidth(40) selects it
  bool textMode = false;       // whether the colour text screen is selected
  // Rows that have scrolled off the top of the window, and clears, since the start: what a
  // terminal that writes the screen as lines of text in order needs to follow it.
  std::uint64_t rowsScrolled = 0;
  std::uint64_t clears = 0;
};

const ScreenCell& cellAt(const Screen& screen, int row, int column);

// The screen as a terminal shows it while the run ends: `line` (ASCII) on the last row, which
// the game itself never prints on, and the cursor hidden, since no key is read any more. An
// empty line leaves the screen as it is.
Screen withClosingLine(const Screen& screen, std::string_view line);

// Stores one character with the current attribute under the cursor and moves
// the cursor right, making a new line past the last column. A combining mark
// goes on the character before the cursor instead; a wide character takes
// two cells, from the next row when only one is left on this one.
void writeCharacter(Screen& screen, char32_t character);
// The cell a combining mark written now goes on: the one before the cursor (the left half of a
// wide character), on the row above when the cursor has just wrapped; null at the top-left.
ScreenCell* cellBeforeCursor(Screen& screen);
// Cursor to column 1 of the next row; on row 24 the window scrolls instead.
void newLine(Screen& screen);
// Rows 2..24 move up, row 24 becomes spaces in the current attribute.
void scrollWindow(Screen& screen);
// Every cell of rows 1..25 becomes a space in the current attribute.
void clearCells(Screen& screen);
