#pragma once

#include <cstdint>

// The run's one random source: a 32-bit linear congruential state. Every
// random number of the run (each draw attempt, each reward-tune choice) comes
// from it in program order.
struct RandomSource {
  std::uint32_t state = 0;
};

// Multiplier and increment of the generator, modulo 2^32.
constexpr std::uint32_t RandomMultiplier = 134775813;
constexpr std::uint32_t RandomIncrement = 1;

// The seed for a time of day: the whole system-clock ticks since midnight,
// as seconds, rounded to single precision, whose 32 bits become the state.
std::uint32_t seedFromTimeOfDay(double secondsSinceMidnight);

// The local time of day in seconds since midnight, read once at start-up.
double localSecondsSinceMidnight();

// Seeds from a time of day; called once per run.
void seedRandom(RandomSource& random, double secondsSinceMidnight);

// Advances the state, then returns its upper 31 bits as a fraction in [0, 1).
double nextRandom(RandomSource& random);
