#include "console/colour_contrast.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<int, 6> CubeLevels{0, 95, 135, 175, 215, 255};
constexpr int FirstCubeEntry = 16;
constexpr int FirstGreyEntry = 232;

struct ContrastPair {
  int pcForeground;
  int pcBackground;
  int paletteForeground;
  int paletteBackground;
};

// The game's colour pairs, each shown at 4.5:1 or more: the nearest such pair of palette entries
// by CIELAB distance (the test searches the palette to check it). Only two need a change: bright
// white on cyan (2.7:1) and on green (2.9:1) take darker backgrounds.
constexpr std::array<ContrastPair, 5> ContrastPairs{{
    {15, 3, 231, 29},   // bright white on cyan: on #00875f
    {15, 2, 231, 28},   // bright white on green: on #008700
    {14, 4, 227, 124},  // yellow on red: 7.0:1 already
    {15, 0, 231, 16},   // bright white on black
    {7, 0, 248, 16},    // light grey on black: 8.8:1
}};

double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labCurve(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

std::array<double, 3> lab(Rgb colour) {
  const double r = linear(colour.red), g = linear(colour.green), b = linear(colour.blue);
  const double x = labCurve((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const double y = labCurve(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const double z = labCurve((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return {116.0 * y - 16.0, 500.0 * (x - y), 200.0 * (y - z)};
}

}  // namespace

Rgb paletteRgb(int entry) {
  if (entry >= FirstGreyEntry) {
    const int level = 8 + 10 * (entry - FirstGreyEntry);
    return {level, level, level};
  }
  const int cube = entry - FirstCubeEntry;
  return {CubeLevels[static_cast<std::size_t>(cube / 36)],
          CubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          CubeLevels[static_cast<std::size_t>(cube % 6)]};
}

double relativeLuminance(Rgb colour) {
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrastRatio(Rgb first, Rgb second) {
  const double a = relativeLuminance(first), b = relativeLuminance(second);
  return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
}

double perceivedDistanceSquared(Rgb first, Rgb second) {
  const std::array<double, 3> a = lab(first), b = lab(second);
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

std::optional<std::pair<int, int>> contrastPalettePair(int pcForeground, int pcBackground) {
  for (const ContrastPair& pair : ContrastPairs) {
    if (pair.pcForeground == pcForeground && pair.pcBackground == pcBackground) {
      return std::pair{pair.paletteForeground, pair.paletteBackground};
    }
  }
  return std::nullopt;
}
