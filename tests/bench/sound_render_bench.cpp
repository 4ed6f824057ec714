// CPU time per second of audio rendered. The counter core_percent is the share of one core that
// rendering in real time takes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "audio/sampled_sound_backend.h"
#include "audio/square_wave.h"
#include "sound/tone_queue.h"

namespace {

constexpr std::uint32_t RateHz = 48000;
constexpr std::size_t BufferSamples = 256;  // as the audio device asks for them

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

// The whole audio callback while a tune plays: the tick counted on the samples, the tick handler
// taking notes from the queue, the pitch changes and the gaps.
void CallbackWhileATunePlays(benchmark::State& state) {
  SampledSoundBackend backend(RateHz);
  ToneQueue queue(backend);
  constexpr std::array<std::uint16_t, 8> Melody = {2259, 2008, 1807, 1694, 1506, 1355, 1205, 1129};
  std::size_t note = 0;
  std::array<float, BufferSamples> buffer{};
  std::size_t samples = 0;
  for (auto _ : state) {
    while (queue.pendingCount() < 8) {
      queue.enqueue(ToneEvent{Melody[note++ % Melody.size()], 61, 9});  // an eighth at tempo 120
    }
    backend.render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    samples += buffer.size();
  }
  reportAudio(state, samples);
}
BENCHMARK(CallbackWhileATunePlays);

}  // namespace

BENCHMARK_MAIN();
