#include "run/run_clock.h"

#include <algorithm>

void RunClock::waitUntil(std::int64_t gameNs) {
  const std::int64_t monotonic = GameClock::monotonicNs();
  clock_.markAlive(monotonic);
  const std::int64_t left = gameNs - clock_.now();
  if (left <= 0) return;
  terminal_.waitUntil(monotonic +
                      std::min<std::int64_t>(left, std::chrono::nanoseconds(AliveEvery).count()));
  clock_.markAlive(GameClock::monotonicNs());
}
