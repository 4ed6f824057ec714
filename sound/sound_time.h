#pragma once

#include <cstdint>

#include "sound/tone_event.h"

// Sound time on the game's clock: nanoseconds since the run began, less the time the process
// spent stopped. Tick n of the sound tick begins n * 2048 / 1193182 s after that origin; a moment
// belongs to the last tick that has begun. Products are taken in 128 bits, so nothing wraps for
// centuries of play. A tick's start is the first whole nanosecond at or after its exact start,
// so that tickAt(tickStartNs(n)) is n.

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

// The width the products of sound time are taken in.
__extension__ typedef __int128 WideInt;

// Whole-number division rounding towards minus infinity.
WideInt floorDivide(WideInt numerator, WideInt denominator);

// When tick `tick` begins, in game nanoseconds (rounded up).
std::int64_t tickStartNs(std::int64_t tick);

// The tick that `gameNs` lies in: the last one whose start is at or before it.
std::int64_t tickAt(std::int64_t gameNs);
