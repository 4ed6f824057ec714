#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "sound/game_clock.h"
#include "sound/sound_clock.h"

// The game's waits on the real clock, as the run has them, without a terminal to serve
// meanwhile: for tests and measurements of the sound device in real time.
class SleepingSoundClock final : public SoundClock {
 public:
  explicit SleepingSoundClock(GameClock& clock) : clock_(clock) {}
  std::int64_t now() const override { return clock_.now(); }
  void waitUntil(std::int64_t gameNs) override {
    const std::int64_t left = gameNs - clock_.now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
  }

 private:
  GameClock& clock_;
};
