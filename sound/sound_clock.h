#pragma once

#include <chrono>
#include <cstdint>

// The one clock that sound time runs on, as the tone queue's waits see it: game time in
// nanoseconds (the monotonic clock less the time the process was stopped, GameClock), and a way
// to let it pass. The run's clock waits in the terminal's event loop, so that signals and window
// changes are handled while the game waits for the music; tests move a hand-driven one.
class SoundClock {
 public:
  virtual ~SoundClock() = default;
  virtual std::int64_t now() const = 0;
  // Returns once the game time `gameNs` has come, or earlier when something else happened that
  // the waiting code may want to look at (it loops on its condition).
  virtual void waitUntil(std::int64_t gameNs) = 0;
};

// Lets `span` of game time pass on `clock`. A wait may end early, so it waits again until the
// time has come.
inline void letTimePass(SoundClock& clock, std::chrono::nanoseconds span) {
  const std::int64_t until = clock.now() + span.count();
  while (clock.now() < until) clock.waitUntil(until);
}
