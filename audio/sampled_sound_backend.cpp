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
  const std::uint64_t end = samplesRendered_ + count;
  while (samplesRendered_ < end) {
    if (clock_.running() && clock_.nextTickSample() <= samplesRendered_) {
      // Passed before the handler runs: it may stop the tick, which must stay stopped.
      clock_.passTick();
      runTick();
      continue;
    }
    std::uint64_t chunk = end - samplesRendered_;
    if (clock_.running()) chunk = std::min(chunk, clock_.nextTickSample() - samplesRendered_);
    wave_.render(out, static_cast<std::size_t>(chunk));
    out += chunk;
    samplesRendered_ += chunk;
  }
}

void SampledSoundBackend::changeSampleRate(std::uint32_t sampleRateHz) {
  rate_ = sampleRateHz;
  wave_ = SquareWave(sampleRateHz);
  clock_ = SampleClock(sampleRateHz);
}
