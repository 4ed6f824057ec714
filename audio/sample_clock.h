#pragma once

#include <cstdint>

// Where the sound ticks of one run of the driver fall in an audio stream of `sampleRateHz`
// samples per second. A run starts at some sample, its origin; its tick k begins
// floor(k * 2048 * rate / 1193182) samples after the origin. Each next position is found by
// carrying the remainder of that division from tick to tick, in whole numbers, so the positions
// are exact however long the run and the ticks never drift against the stream. Positions are
// signed: a run taken over from real time may have its origin before the stream's first sample.
class SampleClock {
 public:
  explicit SampleClock(std::uint32_t sampleRateHz) : rate_(sampleRateHz) {}

  // Begins a run at sample `origin` (counted from the start of the stream); its next tick is 1.
  void start(std::int64_t origin) { resume(origin, 1); }
  // Goes on with a run whose origin is at sample `origin` and whose next tick is `nextTick`
  // (at least 1): the run was counted elsewhere until now.
  void resume(std::int64_t origin, std::int64_t nextTick);
  void stop() { running_ = false; }
  bool running() const { return running_; }

  std::int64_t origin() const { return origin_; }
  // The number in the run of the next tick to run, and the stream sample it begins on.
  std::int64_t nextTick() const { return nextTick_; }
  std::int64_t nextTickSample() const { return nextTickSample_; }
  // The next tick has been run: moves on to the one after it.
  void passTick();

 private:
  std::int64_t rate_;                // samples per second of the stream
  bool running_ = false;             // a run is in progress
  std::int64_t origin_ = 0;          // the stream sample the run began on
  std::int64_t nextTick_ = 1;        // number of the next tick in the run
  std::int64_t nextTickSample_ = 0;  // stream sample on which the next tick begins
  std::int64_t remainder_ = 0;       // (nextTick_ * 2048 * rate) mod 1193182
};
