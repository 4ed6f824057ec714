#include "sound/game_clock.h"

#include <time.h>

#include <algorithm>

#include "sound/sound_time.h"

static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

namespace {

// Raises `value` to `to`, never lowers it.
void raise(std::atomic<std::int64_t>& value, std::int64_t to) {
  std::int64_t seen = value.load();
  while (seen < to && !value.compare_exchange_weak(seen, to)) {
  }
}

}  // namespace

GameClock::GameClock(std::int64_t origin) : offset_(origin), alive_(origin) {}

std::int64_t GameClock::monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * NanosecondsPerSecond + now.tv_nsec;
}

std::int64_t GameClock::readAt(std::int64_t monotonic) const {
  const std::int64_t game = at(monotonic);
  raise(given_, game);
  // A continue counted on another thread meanwhile may have moved the offset: what was given
  // already stands.
  return std::max(game, given_.load());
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
  // Counted before the time runs again, so that a reader that finds it running also finds the
  // continue (standing()).
  ++continues_;
  frozenGame_ = NotFrozen;
  markAlive(monotonic);
}

void GameClock::markAlive(std::int64_t monotonic) { raise(alive_, monotonic); }

void GameClock::dueUntil(std::int64_t gameNs) { raise(due_, gameNs); }

void GameClock::continuedAt(std::int64_t monotonic) {
  if (frozenGame_.load() != NotFrozen) return;  // our own stop: thaw() counts it
  const std::int64_t seen = alive_.exchange(monotonic);
  const std::int64_t offset = offset_.load();
  // Nothing was due after the last mark: the program waited on the world, and its marks may be
  // far older than the stop, which then counts for nothing.
  // A thread that ran before this handler may have read the time as if there had been no stop;
  // what it was given stands (readAt()), and the clock stands still until it is reached.
  if (monotonic > seen && due_.load() > seen - offset) offset_ += monotonic - seen;
  ++continues_;
}
