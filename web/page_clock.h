#pragma once

#include <cstdint>
#include <functional>

#include "sound/sound_clock.h"

// The sound clock of a run on the page: the page's game clock (the audio context's own time
// while sound is on, so that the queue and the speaker's worklet count the same frames), and
// waits that give the browser its turn. A wait ends on time in a hidden tab too: the worklet
// wakes the page as its frames pass the wait's end, where the page's timers would be throttled.
class PageClock final : public SoundClock {
 public:
  // `beforeWait` runs before every wait (the schedule goes out to the worklet), `afterWait`
  // after it (keys and break requests are taken).
  PageClock(std::function<void()> beforeWait, std::function<void()> afterWait)
      : beforeWait_(std::move(beforeWait)), afterWait_(std::move(afterWait)) {}

  std::int64_t now() const override;
  void waitUntil(std::int64_t gameNs) override;

 private:
  std::function<void()> beforeWait_;
  std::function<void()> afterWait_;
};
