#include "audio/tick_timeline.h"

#include "sound/tone_event.h"

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1000000000;

// floor(value * numerator / denominator) for denominator > 0 and numerator >= 0, split into
// whole multiples of the denominator and the rest, so that the product cannot overflow for any
// practical value (a tick count of 2^40 at 192 kHz, a span of years in nanoseconds).
std::int64_t scaleDown(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  std::int64_t whole = value / denominator;
  std::int64_t rest = value % denominator;
  if (rest < 0) {  // towards minus infinity, not towards zero
    rest += denominator;
    --whole;
  }
  return whole * numerator + rest * numerator / denominator;
}

}  // namespace

std::int64_t tickNanoseconds(std::int64_t tick) {
  return scaleDown(tick, std::int64_t{SoundTickCycles} * NanosecondsPerSecond, ReferenceClockHz);
}

std::int64_t tickSamples(std::int64_t tick, std::uint32_t rateHz) {
  return scaleDown(tick, std::int64_t{SoundTickCycles} * rateHz, ReferenceClockHz);
}

std::int64_t samplesIn(std::int64_t nanoseconds, std::uint32_t rateHz) {
  return scaleDown(nanoseconds, rateHz, NanosecondsPerSecond);
}

std::int64_t samplesNanoseconds(std::int64_t samples, std::uint32_t rateHz) {
  return scaleDown(samples, NanosecondsPerSecond, rateHz);
}

std::int64_t streamOriginOf(std::int64_t originNanoseconds, StreamAnchor anchor,
                            std::uint32_t rateHz) {
  return anchor.sample - samplesIn(anchor.nanoseconds - originNanoseconds, rateHz);
}

std::int64_t wallOriginOf(std::int64_t originSample, StreamAnchor anchor, std::uint32_t rateHz) {
  return anchor.nanoseconds - samplesNanoseconds(anchor.sample - originSample, rateHz);
}
