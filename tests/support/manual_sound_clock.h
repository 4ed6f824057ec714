#pragma once

#include <cstdint>

#include "sound/sound_clock.h"
#include "sound/sound_time.h"

// Game time that a test moves by hand. It stands still until advance() is called or until the
// queue waits: a wait moves the clock straight to the moment it waits for, so a whole game with
// music runs deterministically on the test's one thread, and ticksElapsed() read at any moment
// (say, when a prompt is printed) tells exactly how much of the music has played by then.
class ManualSoundClock final : public SoundClock {
 public:
  std::int64_t now() const override { return now_; }
  void waitUntil(std::int64_t gameNs) override {
    if (gameNs > now_) now_ = gameNs;
    ++waits_;
  }
  // Moves on by `ticks` whole sound ticks, to the start of the tick reached.
  void advance(std::int64_t ticks) { now_ = tickStartNs(tickAt(now_) + ticks); }
  void advanceNs(std::int64_t ns) { now_ += ns; }
  std::int64_t ticksElapsed() const { return tickAt(now_); }
  int waits() const { return waits_; }

 private:
  std::int64_t now_ = 0;
  int waits_ = 0;
};
