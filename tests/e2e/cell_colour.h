#pragma once
// The colour of one cell of the emulated terminal, as the program chose it,
// and the mapping from it back to the 16 PC colour numbers the game uses.

#include <cstdint>
#include <ostream>

namespace e2e {

struct CellColour {
  enum class Kind {
    Default,  // the terminal's default foreground or background (SGR 39/49, or never set)
    Indexed,  // a palette entry 0..255 (SGR 30-37, 90-97, 38;5;N and the 4x/10x forms)
    Rgb,      // a direct colour (SGR 38;2;R;G;B)
  };
  Kind kind = Kind::Default;
  int index = -1;  // the palette entry when Indexed, else -1
  // For Indexed: xterm's standard RGB of the entry (the 6x6x6 cube and the
  // grey ramp for 16..255, xterm's defaults for 0..15). For Rgb: the colour.
  // For Default: 0, 0, 0.
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  bool operator==(const CellColour&) const = default;
};

// Prints "default", "palette 130 (#af5f00)" or "rgb #aa5500".
std::ostream& operator<<(std::ostream& out, const CellColour& colour);

// A palette entry with xterm's standard RGB filled in; index 0..255.
CellColour paletteColour(int index);
CellColour rgbColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
inline CellColour defaultColour() { return {}; }

// The PC text-screen colour number 0..15 (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms) that
// the cell shows, or -1 for the terminal's default colour:
// - palette entries 0..15 are the terminal's ANSI colours, whose numbering
//   swaps red and blue against the PC's (ANSI 1 red is PC 4, ANSI 4 blue is
//   PC 1, ANSI 3 yellow/brown is PC 6, and so on);
// - palette entries 16..255 and direct colours give the PC colour whose real
//   RGB (the CGA values: 0x00/0xAA/0x55/0xFF, brown 0xAA5500) is nearest.
// Bold is not looked at: on an 8-colour terminal a bright foreground is
// "ANSI colour + bold", so add 8 yourself when Cell::bold is set there.
int nearestPcColour(const CellColour& colour);

}  // namespace e2e
