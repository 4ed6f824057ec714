#pragma once

#include <cstdint>

// The arithmetic that puts one run of sound ticks on two timelines: the wall clock (nanoseconds
// on the steady clock) and an audio stream (sample indices at some rate). Tick k of a run lies
// k * 2048 / 1193182 s after the run's origin on either timeline. Everything is signed 64-bit:
// a run's origin on the stream may lie before the stream's first sample (the run began before
// the device opened) or after its last callback (the run began once the device had gone quiet),
// and nothing here may wrap around in either case. Divisions round towards minus infinity, so a
// position never lands after the moment it stands for.

// Nanoseconds from a run's origin to its tick `tick`.
std::int64_t tickNanoseconds(std::int64_t tick);

// Samples at `rateHz` from a run's origin to the first sample of its tick `tick`.
std::int64_t tickSamples(std::int64_t tick, std::uint32_t rateHz);

// How many whole samples at `rateHz` fit in `nanoseconds` (negative for a negative span).
std::int64_t samplesIn(std::int64_t nanoseconds, std::uint32_t rateHz);

// How long `samples` samples at `rateHz` last, in nanoseconds (negative for a negative count).
std::int64_t samplesNanoseconds(std::int64_t samples, std::uint32_t rateHz);

// One point known on both timelines: the stream's sample `sample` went out at wall time
// `nanoseconds` (a callback began there, or the stream started to run there).
struct StreamAnchor {
  std::int64_t nanoseconds = 0;  // wall time, steady clock
  std::int64_t sample = 0;       // stream sample index
};

// Hand-over from real time to the stream: the stream sample that stands for the wall time
// `originNanoseconds` of a run, given the anchor. The run then goes on counting on the stream.
std::int64_t streamOriginOf(std::int64_t originNanoseconds, StreamAnchor anchor,
                            std::uint32_t rateHz);

// Hand-back from the stream to real time: the wall time that stands for the run's origin at
// stream sample `originSample`, given the last anchor the stream gave.
std::int64_t wallOriginOf(std::int64_t originSample, StreamAnchor anchor, std::uint32_t rateHz);
