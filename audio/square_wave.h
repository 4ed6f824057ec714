#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The speaker's sound as samples: a square wave of 1193182 / period Hz, band-limited so that it
// does not alias.
//
// How: the wave's edges are placed at their exact times, found from a whole-number phase count
// (one sample is 2 * 1193182 units, half a cycle period * rate units), and each edge is drawn as a
// band-limited step: the integral of a Kaiser-windowed sinc cut off at 0.45 of the sample rate,
// tabulated once and interpolated at the edge's fraction of a sample. The step is centred on the
// edge, so a sample can come out only once the edges up to LatencySamples after it are known: a
// change made just before output sample n takes effect at the time of sample n + LatencySamples.
// All changes are delayed alike, which leaves every length as it was.
//
// Pitch changes: the phase within the half cycle in progress is kept, as a fraction of the half
// cycle, so a new pitch continues the wave without a pause and without a jump. Silence (a period
// of 36 or less, or a tone too high to hear) and a tone after silence are reached through a short
// fade of the level, so that switching the sound on or off does not click; during a fade out the
// wave keeps its last pitch.
class SquareWave {
 public:
  // Samples by which output lags the commands (half the width of a band-limited step).
  static constexpr std::size_t LatencySamples = 16;
  // Peak level of the wave, relative to full scale: about -12 dB, moderate beside other sounds.
  static constexpr float Amplitude = 0.25F;
  // Length of the fades in and out, in microseconds: short enough for the one-tick gaps of the
  // fastest notes, long enough not to click.
  static constexpr std::uint32_t FadeMicroseconds = 1500;
  // The highest tone sounded; anything above cannot be heard and is rendered as silence.
  static constexpr std::uint32_t HighestAudibleHz = 20000;

  explicit SquareWave(std::uint32_t sampleRateHz);

  // Builds the table of the band-limited step (some 10 ms of work, once per process), which is
  // otherwise built by the first render. A player calls it before its first callback is due, on
  // a thread that is not the game's, so that neither the start nor the first buffer waits.
  static void prepare();

  // Sounds 1193182 / period Hz, or silence (see above), from LatencySamples after the next sample.
  void setPeriod(std::uint16_t period);
  // Writes the next `count` samples.
  void render(float* out, std::size_t count);
  // Nothing is sounding and nothing of an earlier sound is still to come out.
  bool quiet() const;
  // Whether `period` sounds at `sampleRateHz`: longer than the silence period, below
  // HighestAudibleHz and below the band limit.
  static bool audible(std::uint16_t period, std::uint32_t sampleRateHz);

 private:
  static constexpr std::size_t RingSize = 64;  // a power of two above 2 * LatencySamples
  float nextSample();
  void addEdge(double fraction, float height);

  std::uint64_t rate_;           // samples per second
  std::uint32_t fadeSamples_;    // length of a fade in samples
  std::uint16_t oscPeriod_ = 0;  // pitch the edges are made at; 0 while there are no edges
  std::uint64_t halfCycle_ = 0;  // oscPeriod_ * rate_: half a cycle in phase units
  std::uint64_t phase_ = 0;      // units into the half cycle in progress, below halfCycle_
  bool high_ = true;             // the half cycle in progress is the upper one
  bool sounding_ = false;        // the period set is audible: fade in, or stay at full level
  std::uint32_t fade_ = 0;       // position in the fade, 0 (silent) to fadeSamples_ (full)
  std::uint32_t silentRun_ = 0;  // consecutive samples made at level 0, up to the ring length
  std::uint64_t time_;           // the time being made, in samples; output lags it
  float level_ = 1.0F;           // the wave's value once all edges so far have passed
  std::array<float, RingSize> residual_{};  // per coming sample: steps not yet fully passed
  std::array<float, RingSize> gain_{};      // per coming sample: the fade level made for it
};
