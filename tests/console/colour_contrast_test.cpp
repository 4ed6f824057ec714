// The WCAG contrast formula, and the pairs --contrast shows the game's colours in.
#include "console/colour_contrast.h"

#include <gtest/gtest.h>

#include "console/screen_painter.h"

namespace {

// Checks the contrast arithmetic against known values, then the palette's colours, then uses both
// to judge the pairs picked for the game's colours. The last test searches the palette
// exhaustively, so it relies on the ratio and palette functions that the first two pin down.
TEST(ColourContrast, TheWcagFormula) {
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  EXPECT_DOUBLE_EQ(contrastRatio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(white, white), 1.0);
  // The game's title colours, bright white on the palette's cyan #00afaf: 2.7:1.
  EXPECT_NEAR(contrastRatio(white, Rgb{0, 175, 175}), 2.71, 0.01);
  // With equal channels the weights add up to 1, so the luminance is just the linearised channel:
  // ((128/255 + 0.055) / 1.055)^2.4, about 0.2159.
  EXPECT_NEAR(relativeLuminance(Rgb{128, 128, 128}), 0.2159, 0.0001);
}

TEST(ColourContrast, PaletteEntries) {
  EXPECT_EQ(paletteRgb(16).red, 0);
  // 37 - 16 = 21 = 0*36 + 3*6 + 3, so green is at cube level 3 of 0, 95, 135, 175, 215, 255.
  EXPECT_EQ(paletteRgb(37).green, 175);
  EXPECT_EQ(paletteRgb(231).blue, 255);
  EXPECT_EQ(paletteRgb(232).red, 8);
  // The grey ramp climbs by 10 from 8 at entry 232: 8 + 23*10 = 238.
  EXPECT_EQ(paletteRgb(255).green, 238);
}

// Every pair the game shows reaches 4.5:1, unchanged where it did already, and no pair of
// palette entries that reaches it looks nearer to the game's own.
TEST(ColourContrast, EachGamePairIsTheNearestThatReachesAA) {
  const std::pair<int, int> gamePairs[] = {{15, 3}, {15, 2}, {14, 4}, {15, 0}, {7, 0}};
  for (const auto& [pcForeground, pcBackground] : gamePairs) {
    SCOPED_TRACE(std::to_string(pcForeground) + " on " + std::to_string(pcBackground));
    const std::optional<std::pair<int, int>> pair = contrastPalettePair(pcForeground, pcBackground);
    // The pair is dereferenced below, so an empty result must end the test here.
    ASSERT_TRUE(pair);
    const TerminalPen own = penFor(
        {static_cast<std::uint8_t>(pcForeground), static_cast<std::uint8_t>(pcBackground), false},
        ColourDepth::Palette);
    const Rgb ownForeground = paletteRgb(own.foreground),
              ownBackground = paletteRgb(own.background);
    EXPECT_GE(contrastRatio(paletteRgb(pair->first), paletteRgb(pair->second)), LeastTextContrast);
    if (contrastRatio(ownForeground, ownBackground) >= LeastTextContrast) {
      EXPECT_EQ(*pair, std::pair(own.foreground, own.background));
    }
    // Foreground and background shifts count equally, and an unchanged pair scores 0.
    const auto distance = [&](int foreground, int background) {
      return perceivedDistanceSquared(paletteRgb(foreground), ownForeground) +
             perceivedDistanceSquared(paletteRgb(background), ownBackground);
    };
    const double chosen = distance(pair->first, pair->second);
    for (int foreground = 16; foreground < 256; ++foreground) {
      for (int background = 16; background < 256; ++background) {
        if (contrastRatio(paletteRgb(foreground), paletteRgb(background)) < LeastTextContrast) {
          continue;
        }
        // Ties pass: another pair may be as near as the chosen one, but not nearer.
        ASSERT_GE(distance(foreground, background), chosen) << foreground << " on " << background;
      }
    }
    // Blink is set here to show that it survives the change of colours.
    const TerminalPen shown = penFor(
        {static_cast<std::uint8_t>(pcForeground), static_cast<std::uint8_t>(pcBackground), true},
        ColourDepth::PaletteHighContrast);
    EXPECT_EQ(std::pair(shown.foreground, shown.background), *pair);
    EXPECT_TRUE(shown.blink);
  }
}

}  // namespace
