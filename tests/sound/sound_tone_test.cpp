#include "sound/sound_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "errors/program_error.h"
#include "tests/support/manual_sound_clock.h"
#include "tests/support/speaker_counters.h"

namespace {

struct ToneCase {
  int frequency;
  double duration;
  bool refused;
  std::uint16_t period;  // of the event queued, when one is
  std::uint32_t soundTicks;
};

constexpr ToneCase Cases[] = {
    {200, 20, false, 5965, 640},  // the quiz's buzz
    {37, 1, false, 32248, 32},
    {36, 1, true, 0, 0},
    {-1, 1, true, 0, 0},
    {-32768, 1, true, 0, 0},
    {32249, 1, false, 36, 32},
    {32767, 1, false, 36, 32},  // a silence of the given length
    {200, -0.5, true, 0, 0},
    {200, 67108865, true, 0, 0},
    {200, 67108864, false, 5965, 2147483648U},
    {200, std::numeric_limits<double>::quiet_NaN(), true, 0, 0},
    {200, 0.01, false, 5965, 1},      // 0.32 rounds to 0, which becomes 1
    {200, 1.0 / 64, false, 5965, 1},  // 0.5 goes to the even 0, which becomes 1
    {200, 3.0 / 64, false, 5965, 2},  // 1.5 goes to 2
    {200, 5.0 / 64, false, 5965, 2},  // 2.5 goes to 2
    {200, 7.0 / 64, false, 5965, 4},  // 3.5 goes to 4
    {200, 0.5, false, 5965, 16},
    {200, 2048, false, 5965, 65536},
};

class SoundToneTest : public ::testing::TestWithParam<ToneCase> {
 protected:
  ManualSoundClock clock;
  ToneQueue queue{clock};
};

TEST_P(SoundToneTest, QueuesTheEventOrRefusesWithError5) {
  const ToneCase& c = GetParam();
  if (c.refused) {
    try {
      soundTone(queue, c.frequency, c.duration);
      FAIL() << "accepted";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number, 5);
      EXPECT_EQ(error.position, SoundToneErrorPosition);
    }
    EXPECT_EQ(queue.pendingCount(), 0U);
    EXPECT_EQ(queue.schedule().copy().next, 0U);  // nothing is queued
    EXPECT_FALSE(queue.driverState().running);
    return;
  }
  soundTone(queue, c.frequency, c.duration);
  EXPECT_EQ(clock.ticksElapsed(), 0);  // returns at once
  clock.advance(1);                    // the driver takes the event
  EXPECT_EQ(soundingAt(queue.schedule().copy(), 1).period, c.period);
  const SpeakerCounters driver = countersAt(queue.schedule().copy(), tickAt(clock.now()));
  EXPECT_EQ(driver.remainingTicks, c.soundTicks);
  EXPECT_EQ(driver.pendingGap, 0U);
  EXPECT_EQ(queue.pendingCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundToneTest, ::testing::ValuesIn(Cases));

TEST(SoundToneZeroDuration, AcceptsAnyFrequencyAndHaltsWithoutTouchingAStoppedDriver) {
  ManualSoundClock clock;
  ToneQueue queue{clock};
  for (int frequency : {10, -5, 200, 0}) soundTone(queue, frequency, 0);
  EXPECT_EQ(queue.schedule().copy().next, 0U);
  EXPECT_FALSE(queue.driverState().running);
}

TEST(SoundToneZeroDuration, SilencesAPlayingTuneAndKeepsItsPendingNotes) {
  ManualSoundClock clock;
  ToneQueue queue{clock};
  queue.enqueue(ToneEvent{1000, 50, 0});
  queue.enqueue(ToneEvent{1100, 5, 0});
  clock.advance(10);
  soundTone(queue, 200, 0);
  EXPECT_FALSE(queue.driverState().running);
  EXPECT_EQ(soundingAt(queue.schedule().copy(), 11).period, SilencePeriod);
  EXPECT_EQ(queue.pendingCount(), 1U);
  soundTone(queue, 200, 1);  // starts the driver again: the pending note first
  EXPECT_EQ(soundingAt(queue.schedule().copy(), 11).period, 1100);
}

}  // namespace
