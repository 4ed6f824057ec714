#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "sound/tone_schedule.h"

// The speaker of one audio stream: renders the schedule onto the stream's frames where
// StreamTiming places them, every pitch change on the first frame of the tick it belongs to.
class ToneRenderer {
 public:
  explicit ToneRenderer(std::uint32_t rateHz) : wave_(rateHz) {}

  // Writes `count` frames from the stream's next frame (timing.nextFrame), as placed.
  void render(const ToneSchedule& schedule, const StreamTiming& timing, float* out,
              std::size_t count);
  // Nothing sounds and nothing of an earlier sound is still to come out.
  bool quiet() const { return wave_.quiet(); }

 private:
  SquareWave wave_;                       // the speaker's sound
  std::uint16_t period_ = SilencePeriod;  // the pitch last set on it
};
