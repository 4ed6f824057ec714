/*
 * Builds the control sequences for a terminal whose bytes are fixed in the code rather than looked
 * up. plainAnsiControls fills in cursor moves, attribute reset and clear; xtermControls starts
 * from that result and adds the rest. Sequences with numbers are formatted by the csi helpers when
 * the painter's functions are called. Rows and columns come in counted from 0 and go out counted
 * from 1.
 */
#include "console/xterm_controls.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr int FirstBrightColour = 8;
constexpr int SixteenColours = 16;

std::string csi(int first, char final) {
  // The longest int has 11 characters, so at most 15 bytes with the NUL: snprintf never cuts the
  // text and its result is the true length.
  std::array<char, 24> text{};
  const int length = std::snprintf(text.data(), text.size(), "\x1b[%d%c", first, final);
  return {text.data(), static_cast<std::size_t>(length)};
}

std::string csi(int first, int second, char final) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "\x1b[%d;%d%c", first, second, final);
  return {text.data(), static_cast<std::size_t>(length)};
}

// SGR 30-37 and 90-97 (40-47 and 100-107 behind) for the 16 ANSI colours, 38;5;N (48;5;N) for
// the palette's others.
std::string colourSequence(int colour, int normalBase, int brightBase) {
  if (colour < FirstBrightColour) return csi(normalBase + colour, 'm');
  // Colour 12 in the foreground gives 90 + 12 - 8 = 94.
  if (colour < SixteenColours) return csi(brightBase + colour - FirstBrightColour, 'm');
  // The base plus 8 is the "extended colour" code, 38 or 48: foreground 200 becomes 38;5;200.
  return "\x1b[" + std::to_string(normalBase + 8) + ";5;" + std::to_string(colour) + "m";
}

}  // namespace

TerminalControls xtermControls(ColourDepth depth) {
  TerminalControls controls = plainAnsiControls();
  controls.depth = depth;
  controls.unicode = true;
  controls.foreground = [](int colour) { return colourSequence(colour, 30, 90); };
  controls.background = [](int colour) { return colourSequence(colour, 40, 100); };
  controls.eraseCharacters = [](int cells) { return csi(cells, 'X'); };
  controls.setScrollRegion = [](int top, int bottom) { return csi(top + 1, bottom + 1, 'r'); };
  controls.bold = "\x1b[1m";
  controls.blink = "\x1b[5m";
  controls.scrollForward = "\n";
  controls.cursorLeft = "\b";
  controls.carriageReturn = "\r";
  controls.insertCharacter = "\x1b[@";
  controls.enterInsertMode = "\x1b[4h";
  controls.exitInsertMode = "\x1b[4l";
  controls.autoMarginsOff = "\x1b[?7l";
  controls.autoMarginsOn = "\x1b[?7h";
  controls.showCursor = "\x1b[?25h";
  controls.hideCursor = "\x1b[?25l";
  // The three facts that loadTerminalControls reads from the flags am, xenl and bce.
  controls.autoMargins = true;
  controls.wrapPending = true;
  controls.erasesInBackground = true;
  return controls;
}

TerminalControls plainAnsiControls() {
  TerminalControls controls;
  controls.moveCursor = [](int row, int column) { return csi(row + 1, column + 1, 'H'); };
  controls.resetAttributes = "\x1b[m";
  // Home comes first because the erase leaves the cursor where it is.
  controls.clearScreen = "\x1b[H\x1b[2J";
  return controls;
}
