#pragma once

#include <cstdint>

// How a note's full length is split into sounding time and the silent gap after it.
enum class Articulation : std::uint8_t {
  Normal,    // gap of one eighth
  Legato,    // no gap
  Staccato,  // gap of one half
};

// A whole note at tempo t lasts this many sound ticks divided by t (about 240 s over t), so the
// tempo counts quarter notes per minute.
constexpr std::uint32_t WholeNoteTicksAtTempoOne = 139825;

// The tune player's settings. One instance lives for the whole run; every tune string starts with
// what the strings before it left, also after one of them failed.
struct TuneState {
  bool background = false;          // false: the end of a tune string waits for the music to drain
  std::uint32_t octave = 4;         // 0 to 6
  std::uint32_t defaultLength = 4;  // n means a 1/n note, 1 to 64
  std::uint32_t wholeNoteTicks = WholeNoteTicksAtTempoOne / 120;  // tempo 120: 1165
  Articulation articulation = Articulation::Normal;
};
