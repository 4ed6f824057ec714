#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/sample_clock.h"
#include "audio/square_wave.h"
#include "sound/sound_backend.h"

// The speaker and the sound tick as an audio stream makes them, without the audio device: the
// sound tick is counted on the samples rendered (SampleClock) and the speaker is a SquareWave.
// render() is the whole audio callback; the SDL backend calls it from its device's callback, and
// tests call it to render into a buffer.
//
// Timing: a start of the tick during a pause of the stream begins the run at the next sample
// rendered, so the run's tick 1 begins floor(2048 * rate / 1193182) samples into it. The tick
// handler runs before the first sample of its tick is made, so each pitch it sets begins exactly
// on that sample, and is heard SquareWave::LatencySamples later.
class SampledSoundBackend : public SoundBackend {
 public:
  explicit SampledSoundBackend(std::uint32_t sampleRateHz);

  void switchSpeakerOn() override {}  // the wave is silent until a pitch is set
  void setPeriod(std::uint16_t period) override {
    period_ = period;
    wave_.setPeriod(period);
  }
  void switchSpeakerOff() override { setPeriod(0); }
  void startSoundTick() override { clock_.start(samplesRendered_); }
  void stopSoundTick() override { clock_.stop(); }

  // Writes the next `count` mono samples, running the tick handler at the first sample of every
  // tick while the tick runs. Takes the driver lock for the whole buffer.
  void render(float* out, std::size_t count);

  std::uint32_t sampleRateHz() const { return rate_; }

 protected:
  // render() for a caller that already holds the driver lock.
  void renderLocked(float* out, std::size_t count);
  // Writes `count` samples of silence and counts them as rendered, running no tick and leaving
  // the speaker as it is: the stream goes on while something else counts the ticks.
  void skipLocked(float* out, std::size_t count);
  // For a rate only known after the device was opened; only while the sample clock is stopped.
  // The speaker keeps its pitch.
  void changeSampleRate(std::uint32_t sampleRateHz);

  SampleClock& sampleClock() { return clock_; }
  const SampleClock& sampleClock() const { return clock_; }
  bool speakerQuiet() const { return wave_.quiet(); }
  std::int64_t samplesRendered() const { return samplesRendered_; }

 private:
  std::uint32_t rate_;                // samples per second
  SquareWave wave_;                   // the speaker
  std::uint16_t period_ = 0;          // the pitch last set on the speaker (0: off)
  SampleClock clock_;                 // the tick, on the stream's samples
  std::int64_t samplesRendered_ = 0;  // samples written since the stream began
};
