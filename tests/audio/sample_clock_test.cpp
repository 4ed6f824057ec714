#include "audio/sample_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Tick k of a run begins floor(k * 2048 * rate / 1193182) samples after its origin, for every k:
// the carried remainder must give the same positions as the division done afresh.
TEST(SampleClockTest, PutsEveryTickOnTheSampleOfTheWholeNumberFormula) {
  constexpr std::uint64_t Origin = 123457;
  constexpr std::uint64_t Ticks = 1 << 20;  // about half an hour of sound
  for (std::uint32_t rate : {8000U, 22050U, 44100U, 48000U, 96000U, 192000U}) {
    SampleClock clock(rate);
    clock.start(Origin);
    for (std::uint64_t k = 1; k <= Ticks; ++k) {
      ASSERT_EQ(clock.nextTick(), k);
      ASSERT_EQ(clock.nextTickSample(), Origin + k * 2048 * rate / 1193182)
          << "rate " << rate << " tick " << k;
      clock.passTick();
    }
  }
}

TEST(SampleClockTest, ARestartCountsFromTheNewOrigin) {
  SampleClock clock(48000);
  clock.start(0);
  for (int k = 0; k < 1000; ++k) clock.passTick();
  clock.stop();
  EXPECT_FALSE(clock.running());
  clock.start(5000);
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.nextTick(), 1U);
  EXPECT_EQ(clock.nextTickSample(), 5000U + 82U);  // 2048 * 48000 / 1193182 = 82.38
}

}  // namespace
