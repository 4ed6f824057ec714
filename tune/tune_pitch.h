#pragma once

#include <array>
#include <cstdint>

// Periods of the twelve semitones of octave 0, C to B, in cycles of the reference clock. The
// naturals form a just C major scale on 66 Hz; a sharp and the flat of the next natural share an
// entry. The periods themselves are the reference, not a formula.
constexpr std::array<std::uint16_t, 12> PitchTable = {18078, 17016, 16070, 15225, 14463, 13559,
                                                      12761, 12052, 11418, 10847, 10220, 9642};

constexpr std::uint32_t SemitonesPerOctave = 12;
constexpr std::uint32_t HighestOctave = 6;  // octave 6 B (period 150) is the highest note

// Each octave up halves the period, truncating, so the error of a shifted entry is never rounded
// away: octave 3 D is 2008, not 2009.
constexpr std::uint16_t notePeriod(std::uint32_t position, std::uint32_t octave) {
  return static_cast<std::uint16_t>(PitchTable[position] >> octave);
}
