#pragma once

#include <optional>
#include <utility>

// Colours as a 256-colour terminal shows them, and their contrast as the WCAG 2 formula gives
// it: (L1 + 0.05) / (L2 + 0.05) of the lighter and the darker relative luminance.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// The colour of palette entry 16 to 255: the 6x6x6 cube, then the 24 greys. Entries 0 to 15
// follow the user's theme and have no fixed colour.
Rgb paletteRgb(int entry);
double relativeLuminance(Rgb colour);
double contrastRatio(Rgb first, Rgb second);
// The CIELAB (CIE76) distance squared: how far apart two colours look.
double perceivedDistanceSquared(Rgb first, Rgb second);

// What WCAG AA asks of text: 4.5:1.
inline constexpr double LeastTextContrast = 4.5;

// Under --contrast on a 256-colour terminal: the palette entries (foreground, background) that
// show the game's PC colour pair `pcForeground` on `pcBackground`, the pair of entries at
// 4.5:1 or more that looks nearest to the game's own; nothing for a pair the game never shows.
std::optional<std::pair<int, int>> contrastPalettePair(int pcForeground, int pcBackground);
