// CPU time per second of audio rendered. The counter core_percent is the share of one core that
// rendering in real time takes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "audio/tone_renderer.h"
#include "sound/sound_time.h"
#include "sound/tone_schedule.h"

namespace {

constexpr std::uint32_t RateHz = 48000;
constexpr std::size_t BufferSamples = 2048;  // as the audio device asks for them

void reportAudio(benchmark::State& state, std::size_t samples) {
  const double audioSeconds = static_cast<double>(samples) / RateHz;
  // Divided by the CPU time and inverted: 100 * CPU seconds / audio seconds.
  state.counters["core_percent"] = benchmark::Counter(
      audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders buffer after buffer of whatever the wave is set to.
void renderSteadily(benchmark::State& state, SquareWave& wave) {
  std::array<float, BufferSamples> buffer{};
  std::size_t samples = 0;
  for (auto _ : state) {
    wave.render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    samples += buffer.size();
  }
  reportAudio(state, samples);
}

// A steady tone: the wave alone.
void SquareWaveTone(benchmark::State& state) {
  SquareWave wave(RateHz);
  wave.setPeriod(static_cast<std::uint16_t>(state.range(0)));
  renderSteadily(state, wave);
}
// The buzz, a low, a middle and the highest tune note.
BENCHMARK(SquareWaveTone)->Arg(5965)->Arg(9039)->Arg(1129)->Arg(150);

// Silence, as rendered during the fade out's last buffer and whenever the stream runs silent.
void SquareWaveSilence(benchmark::State& state) {
  SquareWave wave(RateHz);
  renderSteadily(state, wave);
}
BENCHMARK(SquareWaveSilence);

// The whole audio callback while a tune plays: the buffer placed on the clock, the schedule
// copied as the callback copies it, the pitch changes and the gaps rendered.
void CallbackWhileATunePlays(benchmark::State& state) {
  constexpr std::array<std::uint16_t, 8> Melody = {2259, 2008, 1807, 1694, 1506, 1355, 1205, 1129};
  ToneSchedule schedule;
  StreamTiming timing = newStreamTiming(RateHz, BufferSamples);
  ToneRenderer renderer(RateHz);
  std::size_t note = 0;
  std::array<float, BufferSamples> buffer{};
  std::size_t samples = 0;
  std::int64_t now = 0;
  for (auto _ : state) {
    const std::int64_t tick = tickAt(now);
    while (pendingAt(schedule, tick) < 8) {
      appendTone(schedule, ToneEvent{Melody[note++ % Melody.size()], 61, 9}, tick);  // an eighth
    }
    const ToneSchedule copy = schedule;
    placeBuffer(timing, now, buffer.size(), copy, renderer.quiet());
    renderer.render(copy, timing, buffer.data(), buffer.size());
    bufferDone(timing, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    samples += buffer.size();
    now += timing.periodNs;
  }
  reportAudio(state, samples);
}
BENCHMARK(CallbackWhileATunePlays);

}  // namespace

BENCHMARK_MAIN();
