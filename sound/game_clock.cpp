#include "sound/game_clock.h"

#include <time.h>

#include "sound/sound_time.h"

static_assert(std::atomic<std::int64_t>::is_always_lock_free);

GameClock::GameClock(std::int64_t origin) : origin_(origin), offset_(origin), alive_(origin) {}

std::int64_t GameClock::monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * NanosecondsPerSecond + now.tv_nsec;
}

std::int64_t GameClock::at(std::int64_t monotonic) const {
  const std::int64_t frozen = frozenGame_.load();
  if (frozen != NotFrozen) return frozen;
  return monotonic - offset_.load();
}

void GameClock::freeze(std::int64_t monotonic) {
  if (frozenGame_.load() != NotFrozen) return;
  frozenAt_ = monotonic;
  frozenGame_ = monotonic - offset_.load();
}

void GameClock::thaw(std::int64_t monotonic) {
  if (frozenGame_.load() == NotFrozen) return;
  // The offset moves first, while readers still see the frozen time, so that game time neither
  // jumps nor runs backwards when the freeze ends.
  if (monotonic > frozenAt_) offset_ += monotonic - frozenAt_;
  frozenGame_ = NotFrozen;
  markAlive(monotonic);
}

void GameClock::markAlive(std::int64_t monotonic) {
  std::int64_t seen = alive_.load();
  while (seen < monotonic && !alive_.compare_exchange_weak(seen, monotonic)) {
  }
}

void GameClock::continuedAt(std::int64_t monotonic) {
  if (frozenGame_.load() != NotFrozen) return;  // our own stop: thaw() counts it
  const std::int64_t seen = alive_.exchange(monotonic);
  if (monotonic > seen) offset_ += monotonic - seen;
}
