#pragma once

#include <cstdint>

// One queued tone. Lengths are in sound ticks (2048 reference-clock cycles).
struct ToneEvent {
  std::uint16_t period = 0;      // cycles of the 1193182 Hz clock; <= 36 is silence
  std::uint32_t soundTicks = 1;  // sounding phase, at least 1
  std::uint16_t gapTicks = 0;    // silent phase after it, 0 for none
};

constexpr std::uint32_t ReferenceClockHz = 1193182;
constexpr std::uint16_t SilencePeriod = 36;       // rests and gaps; anything <= it is silent
constexpr std::uint32_t SoundTickCycles = 2048;   // reference cycles per sound tick
constexpr std::uint32_t ClockTickCycles = 65536;  // reference cycles per clock tick
constexpr std::uint32_t SoundTicksPerClockTick = ClockTickCycles / SoundTickCycles;
