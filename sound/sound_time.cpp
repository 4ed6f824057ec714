#include "sound/sound_time.h"

namespace {

using Wide = WideInt;

// One tick lasts TickNumerator / TickDenominator ns.
constexpr Wide TickNumerator = Wide{SoundTickCycles} * NanosecondsPerSecond;
constexpr Wide TickDenominator = ReferenceClockHz;

}  // namespace

WideInt floorDivide(WideInt numerator, WideInt denominator) {
  WideInt quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

std::int64_t tickStartNs(std::int64_t tick) {
  return static_cast<std::int64_t>(-floorDivide(-(Wide{tick} * TickNumerator), TickDenominator));
}

std::int64_t tickAt(std::int64_t gameNs) {
  return static_cast<std::int64_t>(floorDivide(Wide{gameNs} * TickDenominator, TickNumerator));
}
