#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_positions.h"
#include "console/screen.h"
#include "console/terminal.h"

// The console's one instance: the screen model, the line buffer and the
// platform it shows on. Operations are the free functions below.
struct TextConsole {
  explicit TextConsole(Terminal& platform) : terminal(&platform) {}
  Screen screen;
  std::string lineBuffer;  // the line being read, at most 255 characters, in UTF-8
  // For each character of lineBuffer: its echo left the last cell of a row blank (a wide
  // character typed there goes to the next row), which erasing it steps back over too.
  std::vector<bool> echoSkippedCell;
  Terminal* terminal;
  // Called for every character key the line editor takes, before the key is applied: the player
  // is typing. Empty: nobody wants to know.
  std::function<void()> typing;
};

void hideKeyLine(TextConsole& console);
void setTextMode(TextConsole& console);
void setWidth(TextConsole& console, std::int16_t columns);              // error 5 unless 40/80
void setColours(TextConsole& console, int foreground, int background);  // error 5
void clearScreen(TextConsole& console);
void printText(TextConsole& console, std::string_view text);  // tests break
void printNumber(TextConsole& console, float value);          // tests break; error 6
void endLine(TextConsole& console);
float readNumber(TextConsole& console);  // error 6 beyond single precision
std::string readText(TextConsole& console);

// The line editor: writes "? " (or the marker given), reads keys until Enter, leaves the line in
// console.lineBuffer. Throws BreakRequest on a break or end of input.
void readLine(TextConsole& console);
void readLine(TextConsole& console, std::string_view marker);
// Tests the break request: on a break, endOnBreak.
void testBreak(TextConsole& console);
// What a break does: the pending keys are discarded and BreakRequest thrown.
[[noreturn]] void endOnBreak(TextConsole& console);
// Shows the model on the terminal now.
void presentScreen(TextConsole& console);
