#include "audio/sample_clock.h"

#include "sound/tone_event.h"

void SampleClock::start(std::uint64_t origin) {
  running_ = true;
  origin_ = origin;
  nextTick_ = 0;
  nextTickSample_ = origin;
  remainder_ = 0;
  passTick();  // from tick 0, which is the origin itself, to tick 1
}

void SampleClock::passTick() {
  const std::uint64_t step = remainder_ + std::uint64_t{SoundTickCycles} * rate_;
  nextTickSample_ += step / ReferenceClockHz;
  remainder_ = step % ReferenceClockHz;
  ++nextTick_;
}
