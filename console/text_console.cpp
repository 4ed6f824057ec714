#include "console/text_console.h"

#include <cstddef>

#include "console/number_format.h"
#include "errors/program_error.h"
#include "text/utf8.h"

namespace {

constexpr int WideScreenColumns = 80;
constexpr int NarrowScreenColumns = 40;
constexpr int LastForegroundColour = 15;
constexpr int BlinkOffset = 16;  // foregrounds 16..31 are 0..15 blinking
constexpr int LastBlinkingForeground = 31;
constexpr int LastBackgroundArgument = 15;  // 8..15 give the same colours as 0..7
constexpr int BackgroundColours = 8;
constexpr TextAttribute TextModeAttribute{7, 0, false};  // light grey on black

void homeCursor(Screen& screen) {
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

// Line-fit: a text longer than what is left of the row starts on a new row,
// even from column 1. Texts are UTF-8: a character beyond ASCII takes one
// cell (a wide one two, a combining mark none, on the character before it),
// and so does each byte of a broken sequence, shown as '?'.
void writeFitted(TextConsole& console, std::string_view text) {
  if (text.empty()) return;
  Screen& screen = console.screen;
  const auto columnsLeft = static_cast<std::size_t>(screen.width + 1 - screen.cursorColumn);
  if (cellCount(text) > columnsLeft) newLine(screen);
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    writeCharacter(screen, read.valid ? cellCharacter(read.character) : U'?');
    at += read.length;
  }
  presentScreen(console);
}

}  // namespace

void presentScreen(TextConsole& console) { console.terminal->present(console.screen); }

void testBreak(TextConsole& console) {
  if (console.terminal->takeBreakRequest()) endOnBreak(console);
}

void endOnBreak(TextConsole& console) {
  console.terminal->discardPendingKeys();
  throw BreakRequest();
}

// Row 25 never shows the function-key labels: nothing turns them on, so there is nothing to
// hide, and the start-up's call leaves the screen as it is.
void hideKeyLine(TextConsole&) {}

void setTextMode(TextConsole& console) {
  Screen& screen = console.screen;
  if (screen.textMode) return;
  screen.textMode = true;
  screen.current = TextModeAttribute;
  clearCells(screen);
  homeCursor(screen);
  presentScreen(console);
}

void setWidth(TextConsole& console, std::int16_t columns) {
  Screen& screen = console.screen;
  if (columns == screen.width) return;
  if (columns != WideScreenColumns && columns != NarrowScreenColumns) {
    throw ProgramError(ArgumentOutOfRangeError, SetWidthErrorPosition);
  }
  // Another width is another screen mode: it starts blank, cursor at home.
  screen.width = columns;
  clearCells(screen);
  homeCursor(screen);
  presentScreen(console);
}

void setColours(TextConsole& console, int foreground, int background) {
  if (foreground < 0 || foreground > LastBlinkingForeground || background < 0 ||
      background > LastBackgroundArgument) {
    throw ProgramError(ArgumentOutOfRangeError, SetColoursErrorPosition);
  }
  const bool blink = foreground > LastForegroundColour;
  console.screen.current =
      TextAttribute{static_cast<std::uint8_t>(blink ? foreground - BlinkOffset : foreground),
                    static_cast<std::uint8_t>(background % BackgroundColours), blink};
}

void clearScreen(TextConsole& console) {
  clearCells(console.screen);
  homeCursor(console.screen);
  presentScreen(console);
}

void printText(TextConsole& console, std::string_view text) {
  testBreak(console);
  writeFitted(console, text);
}

void printNumber(TextConsole& console, float value) {
  testBreak(console);
  writeFitted(console, formatNumber(value));
}

void endLine(TextConsole& console) {
  newLine(console.screen);
  presentScreen(console);
}
