/*
 * Places a tick by one full calculation in resume(), then steps from it in passTick(); position
 * and remainder must describe the same tick throughout.
 */
#include "audio/sample_clock.h"

#include "audio/tick_timeline.h"
#include "sound/tone_event.h"

void SampleClock::resume(std::int64_t origin, std::int64_t nextTick) {
  running_ = true;
  origin_ = origin;
  nextTick_ = nextTick;
  nextTickSample_ = origin + tickSamples(nextTick, static_cast<std::uint32_t>(rate_));
  // nextTick * 2048 * rate mod 1193182, without forming the product.
  remainder_ = (nextTick % ReferenceClockHz) *
               (std::int64_t{SoundTickCycles} * rate_ % ReferenceClockHz) % ReferenceClockHz;
}

void SampleClock::passTick() {
  // At 48000 Hz, from remainder 0, two ticks add 82 samples each (remainder 463076, then 926152)
  // and the third adds 83.
  const std::int64_t step = remainder_ + std::int64_t{SoundTickCycles} * rate_;
  nextTickSample_ += step / ReferenceClockHz;
  remainder_ = step % ReferenceClockHz;
  ++nextTick_;
}
