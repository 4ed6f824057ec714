/*
 * Turns the local time of day into a 32-bit seed and steps a linear congruential generator from
 * it. Seeding has to come before the first draw, since a draw works on the state the last one
 * left, and equal seeds give equal sequences.
 */
#include "quiz/random_source.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

// The system clock ticks 1193180 / 65536 times a second (about 18.2).
constexpr double ClockTicksPerSecond = 1193180.0 / 65536.0;
constexpr double SecondsPerClockTick = 65536.0 / 1193180.0;
constexpr double FractionScale = 2147483648.0;  // 2^31

}  // namespace

double localSecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = now.time_since_epoch();
  const double fraction = std::chrono::duration<double>(
                              sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch))
                              .count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::uint32_t seedFromTimeOfDay(double secondsSinceMidnight) {
  // Times within one tick share a seed: 1.0 s and 1.04 s both floor to 18 ticks, about 0.9887 s.
  const double ticks = std::floor(secondsSinceMidnight * ClockTicksPerSecond);
  const auto seconds = static_cast<float>(ticks * SecondsPerClockTick);
  // The float's bits, as bit_cast would give them (not every C++ library has it).
  static_assert(sizeof(seconds) == sizeof(std::uint32_t));
  std::uint32_t bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  return bits;
}

void seedRandom(RandomSource& random, double secondsSinceMidnight) {
  random.state = seedFromTimeOfDay(secondsSinceMidnight);
}

double nextRandom(RandomSource& random) {
  random.state = random.state * RandomMultiplier + RandomIncrement;
  // Dropping the low bit leaves at most 2^31 - 1, so the quotient stays below 1. From state 0 the
  // first step gives 1, which returns 0.0.
  return static_cast<double>(random.state >> 1) / FractionScale;
}
