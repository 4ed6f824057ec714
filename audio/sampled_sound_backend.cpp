/*
 * Cuts each buffer at tick boundaries, so handler calls and wave samples alternate in stream order
 * along one shared position, samplesRendered_.
 */
#include "audio/sampled_sound_backend.h"

#include <algorithm>
#include <mutex>

SampledSoundBackend::SampledSoundBackend(std::uint32_t sampleRateHz)
    : rate_(sampleRateHz), wave_(sampleRateHz), clock_(sampleRateHz) {}

void SampledSoundBackend::render(float* out, std::size_t count) {
  std::lock_guard<std::mutex> hold(driverLock());
  renderLocked(out, count);
}

void SampledSoundBackend::renderLocked(float* out, std::size_t count) {
  const std::int64_t end = samplesRendered_ + static_cast<std::int64_t>(count);
  while (samplesRendered_ < end) {
    if (clock_.running() && clock_.nextTickSample() <= samplesRendered_) {
      // Passed before the handler runs: it may stop the tick, which must stay stopped.
      clock_.passTick();
      runTick();
      // Checks the clock afresh: the handler may have stopped or restarted it, and further overdue
      // ticks run before any sample.
      continue;
    }
    std::int64_t chunk = end - samplesRendered_;
    // At least 1, since due ticks were run above: with 100 samples left and a tick 82 away, 82 are
    // made first.
    if (clock_.running()) chunk = std::min(chunk, clock_.nextTickSample() - samplesRendered_);
    wave_.render(out, static_cast<std::size_t>(chunk));
    out += chunk;
    samplesRendered_ += chunk;
  }
}

void SampledSoundBackend::skipLocked(float* out, std::size_t count) {
  std::fill(out, out + count, 0.0F);
  samplesRendered_ += static_cast<std::int64_t>(count);
}

void SampledSoundBackend::changeSampleRate(std::uint32_t sampleRateHz) {
  rate_ = sampleRateHz;
  wave_ = SquareWave(sampleRateHz);
  wave_.setPeriod(period_);
  // The new clock is stopped, while samplesRendered_ keeps its count.
  clock_ = SampleClock(sampleRateHz);
}
