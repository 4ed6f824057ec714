#include "audio/tone_renderer.h"

#include <algorithm>

#include "sound/sound_time.h"

void ToneRenderer::render(const ToneSchedule& schedule, const StreamTiming& timing, float* out,
                          std::size_t count) {
  const std::int64_t first = timing.nextFrame;
  const std::int64_t end = first + static_cast<std::int64_t>(count);
  std::int64_t frame = first;
  std::int64_t tick = tickAt(frameTimeNs(timing, frame));
  while (frame < end) {
    const SoundingPeriod sounding = soundingAt(schedule, tick);
    if (sounding.period != period_) {
      period_ = sounding.period;
      wave_.setPeriod(period_);
    }
    std::int64_t until = end;
    if (sounding.until != NoTick) {
      until = std::clamp(firstFrameAtOrAfter(timing, tickStartNs(sounding.until)), frame + 1, end);
      tick = sounding.until;
    }
    wave_.render(out + (frame - first), static_cast<std::size_t>(until - frame));
    frame = until;
  }
}
