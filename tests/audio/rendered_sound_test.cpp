#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "audio/tone_renderer.h"
#include "signal_analysis.h"
#include "sound/sound_time.h"
#include "sound/tone_queue.h"
#include "tests/support/manual_sound_clock.h"
#include "tune/tune_pitch.h"

namespace {

constexpr std::size_t Latency = SquareWave::LatencySamples;

// A known run of events queued and rendered on a stream whose frame 0 is the game's time 0, then
// measured on the samples alone.
class RenderedRunTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  RenderedRunTest() {
    timing.placed = true;  // frame 0 sounds game time 0
  }
  std::uint32_t rate = GetParam();
  ManualSoundClock clock;
  ToneQueue queue{clock};
  // In buffers of an odd size, so that ticks fall anywhere within them.
  static constexpr std::size_t Buffer = 257;
  StreamTiming timing = newStreamTiming(rate, Buffer);
  ToneRenderer renderer{rate};
  std::vector<float> out;

  void renderAll(std::size_t samples) {
    out.assign(samples, 1.0F);
    const ToneSchedule schedule = queue.schedule().copy();
    for (std::size_t at = 0; at < samples; at += Buffer) {
      const std::size_t count = std::min(Buffer, samples - at);
      renderer.render(schedule, timing, out.data() + at, count);
      bufferDone(timing, count);
    }
  }
  // The first sample at which a change made on tick k of the run is heard.
  std::size_t heardAt(std::int64_t tick) const {
    return static_cast<std::size_t>(firstFrameAtOrAfter(timing, tickStartNs(tick))) + Latency;
  }
  double halfCycleSamples(std::uint16_t period) const {
    return period * static_cast<double>(rate) / (2.0 * 1193182.0);
  }
};

TEST_P(RenderedRunTest, EachToneHasItsPitchAndLengthToTheSampleWithNoGapAndNoPhaseJump) {
  struct Tone {
    std::uint16_t period;
    std::int64_t from, to;  // ticks of the run on which its sounding phase begins and ends
  };
  // A, B and C follow one another without a gap; C has a gap of 20, D is a rest, E follows it.
  const Tone tones[] = {{2000, 1, 61}, {1000, 61, 111}, {4000, 111, 151}, {1500, 201, 251}};
  queue.enqueue(ToneEvent{2000, 60, 0});
  queue.enqueue(ToneEvent{1000, 50, 0});
  queue.enqueue(ToneEvent{4000, 40, 20});
  queue.enqueue(ToneEvent{36, 30, 0});
  queue.enqueue(ToneEvent{1500, 50, 0});
  renderAll(heardAt(300));
  const std::size_t fade = std::max<std::size_t>(
      1, std::uint64_t{rate} * SquareWave::FadeMicroseconds / 1'000'000);  // as the wave fades

  std::vector<std::vector<double>> changes;
  for (const Tone& tone : tones) {
    const double half = halfCycleSamples(tone.period);
    const std::size_t begin = heardAt(tone.from);
    const std::size_t end = heardAt(tone.to);
    changes.push_back(signChanges(out, begin, end));
    const std::vector<double>& c = changes.back();
    ASSERT_GT(c.size(), 10U);
    const double expectedHz = 1193182.0 / tone.period;
    EXPECT_NEAR(frequencyFromSignChanges(c, rate), expectedHz, expectedHz * 0.0005)
        << "period " << tone.period;
    for (std::size_t i = 1; i < c.size(); ++i) {
      ASSERT_NEAR(c[i] - c[i - 1], half, 0.01) << "period " << tone.period << " at " << c[i];
    }
    // At full level from one sign change to the next: no pause anywhere in the tone.
    for (std::size_t i = 1; i < c.size(); ++i) {
      const auto middle = static_cast<std::size_t>((c[i - 1] + c[i]) / 2);
      if (middle < begin + fade) continue;  // still fading in after silence
      ASSERT_GT(std::abs(out[middle]), 0.9F * SquareWave::Amplitude) << "at " << middle;
    }
  }

  // A to B and B to C: the half cycle in progress at the change finishes at the new pitch, so the
  // change lies on the very sample of its tick and the phase runs on without a jump.
  for (std::size_t t = 0; t + 1 < 3; ++t) {
    const double boundary = static_cast<double>(heardAt(tones[t].to));
    const double lastBefore = changes[t].back();
    const double firstAfter = changes[t + 1].front();
    const double done = (boundary - lastBefore) / halfCycleSamples(tones[t].period);
    const double expected = boundary + (1.0 - done) * halfCycleSamples(tones[t + 1].period);
    EXPECT_NEAR(firstAfter, expected, 0.01) << "change " << t;
  }

  // Silence before A; A begins (fading in) on the sample of tick 1.
  for (std::size_t i = 0; i <= heardAt(1); ++i) ASSERT_EQ(out[i], 0.0F) << i;
  EXPECT_NE(out[heardAt(1) + 1], 0.0F);
  // C's gap (tick 151) fades out and stays silent through the rest D until E on tick 201.
  EXPECT_NE(out[heardAt(151) + fade - 1], 0.0F);
  for (std::size_t i = heardAt(151) + fade; i <= heardAt(201); ++i) ASSERT_EQ(out[i], 0.0F) << i;
  EXPECT_NE(out[heardAt(201) + 1], 0.0F);
  // The driver stops on tick 251; silence after the fade out.
  EXPECT_NE(out[heardAt(251) + fade - 1], 0.0F);
  for (std::size_t i = heardAt(251) + fade; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0F) << i;
  EXPECT_TRUE(renderer.quiet());
}

INSTANTIATE_TEST_SUITE_P(Rates, RenderedRunTest, ::testing::Values(44100U, 48000U, 96000U));

// A steady tone of each period the tunes can play, and the buzz: nothing but harmonics of the
// tone below 20 kHz, everything else at least 60 dB below the fundamental.
TEST(SquareWaveTest, LeavesNoAliasesAbove60DbBelowTheFundamental) {
  constexpr std::uint32_t Rate = 48000;
  std::vector<std::uint16_t> periods = {5965};
  for (std::uint32_t octave = 0; octave <= HighestOctave; ++octave) {
    for (std::uint32_t note = 0; note < SemitonesPerOctave; ++note) {
      periods.push_back(notePeriod(note, octave));
    }
  }
  for (std::uint16_t period : periods) {
    SquareWave wave(Rate);
    wave.setPeriod(period);
    std::vector<float> settle(4096);
    wave.render(settle.data(), settle.size());
    std::vector<float> tone(1 << 15);
    wave.render(tone.data(), tone.size());
    EXPECT_LT(worstNonHarmonicDb(tone, Rate, 1193182.0 / period, 20000), -60.0)
        << "period " << period;
  }
}

TEST(SquareWaveTest, TonesTooHighToHearAreSilent) {
  for (int period : {0, 36, 37, 59}) {
    SquareWave wave(48000);
    wave.setPeriod(static_cast<std::uint16_t>(period));
    std::vector<float> out(1000);
    wave.render(out.data(), out.size());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0F; }))
        << "period " << period;
    EXPECT_TRUE(wave.quiet());
  }
  EXPECT_TRUE(SquareWave::audible(60, 48000));  // 19886 Hz
}

}  // namespace
