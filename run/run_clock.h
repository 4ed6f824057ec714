#pragma once

#include <chrono>
#include <cstdint>

#include "run/signal_wait.h"
#include "sound/game_clock.h"
#include "sound/sound_clock.h"

// The sound clock of a run in the terminal: game time from the run's GameClock, and waits that
// are the terminal's event loop, so that while the game waits for the music a resize is
// redrawn, Ctrl+Z stops the run and a signal that ends it ends it at once.
class RunClock final : public SoundClock {
 public:
  // A wait wakes at least this often, marking the program alive, so that a stop from outside is
  // measured from no earlier than this before it began.
  static constexpr std::chrono::milliseconds AliveEvery{100};

  RunClock(GameClock& clock, SignalWait& terminal) : clock_(clock), terminal_(terminal) {}

  std::int64_t now() const override { return clock_.now(); }
  void waitUntil(std::int64_t gameNs) override;

 private:
  GameClock& clock_;
  SignalWait& terminal_;
};
