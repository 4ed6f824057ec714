/*
 * Gives terminal colours their RGB values and maps them back to the 16 PC colour numbers.
 * paletteColour() and rgbColour() build a colour, the first looking its RGB up through xtermRgb().
 * nearestPcColour() then goes by kind: the low palette entries are renumbered by their bits, and
 * other indexed or direct colours are compared by RGB with the PC's own table. The code holds no
 * state beyond its constant tables, so calls can come in any order.
 */
#include "tests/e2e/cell_colour.h"

#include <array>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace e2e {
namespace {

struct Rgb {
  int red;
  int green;
  int blue;
};

// xterm's default RGB for the 16 ANSI colours; themes change these, which
// is why the game prefers palette entries 16..255 on 256-colour terminals.
constexpr std::array<Rgb, 16> XtermAnsiRgb{{{0x00, 0x00, 0x00},
                                            {0xcd, 0x00, 0x00},
                                            {0x00, 0xcd, 0x00},
                                            {0xcd, 0xcd, 0x00},
                                            {0x00, 0x00, 0xee},
                                            {0xcd, 0x00, 0xcd},
                                            {0x00, 0xcd, 0xcd},
                                            {0xe5, 0xe5, 0xe5},
                                            {0x7f, 0x7f, 0x7f},
                                            {0xff, 0x00, 0x00},
                                            {0x00, 0xff, 0x00},
                                            {0xff, 0xff, 0x00},
                                            {0x5c, 0x5c, 0xff},
                                            {0xff, 0x00, 0xff},
                                            {0x00, 0xff, 0xff},
                                            {0xff, 0xff, 0xff}}};

// The levels of each axis of xterm's 6x6x6 colour cube (entries 16..231).
constexpr std::array<int, 6> CubeLevels{0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

constexpr int FirstCubeEntry = 16;
// The cube takes 6 * 6 * 6 = 216 entries after the first 16, so the greys start at 16 + 216 = 232.
constexpr int FirstGreyEntry = 232;
constexpr int GreyBase = 8;   // entry 232 is rgb(8,8,8)
constexpr int GreyStep = 10;  // each next grey is 10 brighter

// The real colours of the PC text screen, by PC colour number.
constexpr std::array<Rgb, 16> PcRgb{{{0x00, 0x00, 0x00},
                                     {0x00, 0x00, 0xaa},
                                     {0x00, 0xaa, 0x00},
                                     {0x00, 0xaa, 0xaa},
                                     {0xaa, 0x00, 0x00},
                                     {0xaa, 0x00, 0xaa},
                                     {0xaa, 0x55, 0x00},
                                     {0xaa, 0xaa, 0xaa},
                                     {0x55, 0x55, 0x55},
                                     {0x55, 0x55, 0xff},
                                     {0x55, 0xff, 0x55},
                                     {0x55, 0xff, 0xff},
                                     {0xff, 0x55, 0x55},
                                     {0xff, 0x55, 0xff},
                                     {0xff, 0xff, 0x55},
                                     {0xff, 0xff, 0xff}}};

Rgb xtermRgb(int index) {
  if (index < FirstCubeEntry) {
    return XtermAnsiRgb[static_cast<std::size_t>(index)];
  }
  if (index < FirstGreyEntry) {
    // Entry 130 is 114 in the cube: 114 / 36 = 3, 114 / 6 % 6 = 1 and 114 % 6 = 0, which give
    // levels 0xaf, 0x5f and 0x00.
    const int cube = index - FirstCubeEntry;
    return {CubeLevels[static_cast<std::size_t>(cube / 36)],
            CubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
            CubeLevels[static_cast<std::size_t>(cube % 6)]};
  }
  // The last entry, 255, gives 8 + 10 * 23 = 238, so the ramp stops short of white.
  const int grey = GreyBase + GreyStep * (index - FirstGreyEntry);
  return {grey, grey, grey};
}

// ANSI numbers colours red=1, green=2, blue=4; the PC blue=1, green=2, red=4.
int ansiToPc(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1); }

// Picks the table entry with the smallest sum of squared differences. Palette 130, rgb(175,95,0),
// is 25 + 100 + 0 = 125 from brown, rgb(170,85,0), so it gives 6. On a tie the lower number stays,
// because only a strictly smaller distance replaces it.
int nearestPcByRgb(const CellColour& colour) {
  int best = -1;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t pc = 0; pc < PcRgb.size(); ++pc) {
    const int dr = colour.red - PcRgb[pc].red;
    const int dg = colour.green - PcRgb[pc].green;
    const int db = colour.blue - PcRgb[pc].blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(pc);
    }
  }
  return best;
}

}  // namespace

CellColour paletteColour(int index) {
  // xtermRgb() indexes its tables unchecked, so the range is enforced before it is called.
  if (index < 0 || index > 255) {
    throw std::out_of_range("palette index outside 0..255");
  }
  const Rgb rgb = xtermRgb(index);
  return {CellColour::Kind::Indexed, index, static_cast<std::uint8_t>(rgb.red),
          static_cast<std::uint8_t>(rgb.green), static_cast<std::uint8_t>(rgb.blue)};
}

CellColour rgbColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return {CellColour::Kind::Rgb, -1, red, green, blue};
}

int nearestPcColour(const CellColour& colour) {
  switch (colour.kind) {
    case CellColour::Kind::Default:
      return -1;
    case CellColour::Kind::Indexed:
      // Goes by number and not by the stored RGB, since that is only xterm's default and a theme
      // may show another. ANSI 12 (binary 1100) keeps its 8 and has its 4 moved to 1, giving PC 9.
      if (colour.index < FirstCubeEntry) {
        return ansiToPc(colour.index);
      }
      return nearestPcByRgb(colour);
    case CellColour::Kind::Rgb:
      return nearestPcByRgb(colour);
  }
  // Reached only if kind holds a value outside the enumerators.
  return -1;
}

std::ostream& operator<<(std::ostream& out, const CellColour& colour) {
  // Room for '#', six hex digits and the closing null.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  switch (colour.kind) {
    case CellColour::Kind::Default:
      return out << "default";
    case CellColour::Kind::Indexed:
      return out << "palette " << colour.index << " (" << hex << ")";
    case CellColour::Kind::Rgb:
      return out << "rgb " << hex;
  }
  return out;
}

}  // namespace e2e
