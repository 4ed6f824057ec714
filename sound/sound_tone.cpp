#include "sound/sound_tone.h"

#include <cmath>
#include <cstdint>

#include "errors/program_error.h"

namespace {

// x >= 0, a whole multiple of 1/32 or not: the nearest whole number, an exact half going to the
// even neighbour. Written out rather than left to the floating-point rounding mode.
std::uint32_t roundHalfToEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  auto whole = static_cast<std::uint32_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 == 1)) ++whole;
  return whole;
}

}  // namespace

void soundTone(ToneQueue& queue, int frequency, double duration) {
  // Written so that a duration that is not a number is refused too.
  if (!(duration >= 0.0 && duration <= MaxToneClockTicks)) {
    throw ProgramError(ArgumentOutOfRangeError, SoundToneErrorPosition);
  }
  if (duration == 0.0) {
    queue.halt();
    return;
  }
  if (frequency < MinToneFrequencyHz) {
    throw ProgramError(ArgumentOutOfRangeError, SoundToneErrorPosition);
  }
  ToneEvent event;
  event.period =
      static_cast<std::uint16_t>(ReferenceClockHz / static_cast<std::uint32_t>(frequency));
  // Multiplying by 32 is exact in binary floating point, so the halves are exact halves.
  const std::uint32_t ticks = roundHalfToEven(duration * SoundTicksPerClockTick);
  event.soundTicks = ticks == 0 ? 1 : ticks;
  event.gapTicks = 0;
  queue.enqueue(event);
}
