#include "sound/tone_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/manual_sound_clock.h"

namespace {

using Action = ManualSoundClock::Action;
using Call = ManualSoundClock::Call;

Call on(std::uint64_t tick) { return {tick, Action::SwitchOn, 0}; }
Call off(std::uint64_t tick) { return {tick, Action::SwitchOff, 0}; }
Call started(std::uint64_t tick) { return {tick, Action::StartTick, 0}; }
Call stopped(std::uint64_t tick) { return {tick, Action::StopTick, 0}; }
Call pitch(std::uint64_t tick, std::uint16_t period) { return {tick, Action::SetPeriod, period}; }

// What starting the driver looks like on the tick it happens: silence set, then the speaker on,
// then the tick started.
std::vector<Call> start(std::uint64_t tick) { return {pitch(tick, 36), on(tick), started(tick)}; }
std::vector<Call> stop(std::uint64_t tick) { return {off(tick), stopped(tick)}; }

std::vector<Call> join(std::initializer_list<std::vector<Call>> parts) {
  std::vector<Call> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

ToneEvent event(std::uint16_t period, std::uint32_t soundTicks, std::uint16_t gapTicks = 0) {
  return ToneEvent{period, soundTicks, gapTicks};
}

class ToneQueueTest : public ::testing::Test {
 protected:
  ManualSoundClock clock;
  ToneQueue queue{clock};
};

TEST_F(ToneQueueTest, PlaysThreeEventsTickByTick) {
  queue.enqueue(event(1000, 10));    // A
  queue.enqueue(event(36, 5));       // B, a rest
  queue.enqueue(event(2000, 8, 3));  // C with a gap
  clock.advance(40);
  EXPECT_EQ(
      clock.calls(),
      join({start(0), {pitch(1, 1000), pitch(11, 36), pitch(16, 2000), pitch(24, 36)}, stop(27)}));
}

TEST_F(ToneQueueTest, SetsEveryPeriodUpTo36AsTheSilencePeriod) {
  for (int period : {0, 1, 20, 36}) queue.enqueue(event(static_cast<std::uint16_t>(period), 1));
  queue.enqueue(event(37, 1));
  clock.advance(10);
  EXPECT_EQ(clock.calls(),
            join({start(0),
                  {pitch(1, 36), pitch(2, 36), pitch(3, 36), pitch(4, 36), pitch(5, 37)},
                  stop(6)}));
}

TEST_F(ToneQueueTest, CountsLongPhasesInFull) {
  queue.enqueue(event(1000, 65536));
  queue.enqueue(event(1100, 3 * 65536, 65535));
  clock.advance(1 + 65536 + 3 * 65536 + 65535);
  EXPECT_EQ(
      clock.calls(),
      join({start(0), {pitch(1, 1000), pitch(65537, 1100), pitch(262145, 36)}, stop(327680)}));
}

TEST_F(ToneQueueTest, AnEventQueuedWhilePlayingFollowsTheGapOfTheLastOne) {
  queue.enqueue(event(1000, 20, 4));
  clock.advance(10);
  queue.enqueue(event(5965, 640));
  clock.advance(700);
  EXPECT_EQ(clock.calls(),
            join({start(0), {pitch(1, 1000), pitch(21, 36), pitch(25, 5965)}, stop(665)}));
}

TEST_F(ToneQueueTest, DrainWaitEndsWithTenSoundingTicksLeft) {
  queue.enqueue(event(1000, 100, 50));
  clock.advance(1);  // the event is taken
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 91U);
  EXPECT_EQ(queue.driverState().remainingTicks, 10U);
  EXPECT_EQ(queue.driverState().pendingGap, 50U);
  clock.advance(200);  // the rest of the tone and the gap play after the wait
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000), pitch(101, 36)}, stop(151)}));
}

TEST_F(ToneQueueTest, DrainWaitCoversEveryPendingEvent) {
  queue.enqueue(event(1000, 30, 5));
  queue.enqueue(event(1100, 40, 5));
  queue.waitUntilDrained();
  // The second event is taken on tick 36 and has 10 ticks left after tick 66.
  EXPECT_EQ(clock.ticksElapsed(), 66U);
}

TEST_F(ToneQueueTest, DrainWaitReturnsAtOnceWhenTheDriverStoppedByItself) {
  queue.waitUntilDrained();
  queue.enqueue(event(1000, 5));
  clock.advance(10);
  const auto before = clock.calls();
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 10U);
  EXPECT_EQ(clock.calls(), before);
}

TEST_F(ToneQueueTest, AFullQueueWaitsUntilTheHeadIsTaken) {
  queue.enqueue(event(1000, 100));
  clock.advance(1);
  for (std::uint16_t i = 0; i < 32; ++i)
    queue.enqueue(event(static_cast<std::uint16_t>(2000 + i), 5));
  EXPECT_EQ(queue.pendingCount(), 32U);
  EXPECT_EQ(clock.ticksElapsed(), 1U);
  queue.enqueue(event(3000, 5));  // the 33rd
  EXPECT_EQ(clock.ticksElapsed(), 101U);
  EXPECT_EQ(clock.calls().back(), pitch(101, 2000));
  EXPECT_EQ(queue.pendingCount(), 32U);
}

TEST_F(ToneQueueTest, HaltStopsAtOnceAndTheNextEnqueuePlaysThePendingEventsFirst) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 5));
  queue.enqueue(event(1200, 5, 2));
  clock.advance(10);
  queue.halt();
  EXPECT_EQ(queue.pendingCount(), 2U);
  clock.advance(50);  // nothing plays while halted
  queue.enqueue(event(1300, 5));
  clock.advance(30);
  EXPECT_EQ(clock.calls(), join({start(0),
                                 {pitch(1, 1000)},
                                 stop(10),
                                 start(60),
                                 {pitch(61, 1100), pitch(66, 1200), pitch(71, 36), pitch(73, 1300)},
                                 stop(78)}));
}

TEST_F(ToneQueueTest, HaltOfAStoppedDriverDoesNothing) {
  queue.halt();
  queue.enqueue(event(1000, 3));
  clock.advance(10);
  queue.halt();
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(4)}));
}

// After a halt that left events pending, a wait that needs the driver starts it again.
TEST_F(ToneQueueTest, AWaitForRoomAfterAHaltPlaysThePendingEvents) {
  queue.enqueue(event(1000, 100));
  clock.advance(1);
  for (int i = 0; i < 32; ++i) queue.enqueue(event(2000, 5));
  queue.halt();
  queue.enqueue(event(3000, 5));
  EXPECT_EQ(clock.ticksElapsed(), 2U);
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(1), start(1), {pitch(2, 2000)}}));
}

TEST_F(ToneQueueTest, ADrainWaitAfterAHaltPlaysThePendingEvents) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 20, 5));
  clock.advance(5);
  queue.halt();
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 16U);  // restarted on 5, taken on 6, 10 left after 16
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(5), start(5), {pitch(6, 1100)}}));
}

TEST_F(ToneQueueTest, ADrainWaitAfterAHaltWithNothingPendingCountsThePhaseAsFinished) {
  queue.enqueue(event(1000, 100));
  clock.advance(5);
  queue.halt();
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 5U);
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(5)}));
}

TEST_F(ToneQueueTest, ShutdownAfterAHaltDropsThePendingEvents) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 5));
  clock.advance(5);
  queue.halt();
  queue.shutdown();
  EXPECT_EQ(clock.ticksElapsed(), 5U);
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(5), stop(5)}));
}

TEST_F(ToneQueueTest, ShutdownPlaysEverythingQueuedToItsEnd) {
  std::vector<Call> expected = start(0);
  for (std::uint64_t i = 0; i < 20; ++i) {
    const auto period = static_cast<std::uint16_t>(1000 + i);
    queue.enqueue(event(period, 7, 2));
    expected.push_back(pitch(1 + 9 * i, period));
    expected.push_back(pitch(8 + 9 * i, 36));
  }
  queue.shutdown();
  expected = join({expected, stop(181), stop(181)});  // the driver's stop, then shutdown's own
  EXPECT_EQ(clock.calls(), expected);
  EXPECT_FALSE(clock.speakerOn());
  EXPECT_FALSE(clock.tickStarted());
}

TEST_F(ToneQueueTest, AbortSilencesAtOnceAndDropsEverything) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 100));
  clock.advance(5);
  queue.abort();
  EXPECT_EQ(queue.pendingCount(), 0U);
  queue.enqueue(event(1200, 5));  // dropped: the run is ending
  queue.waitUntilDrained();
  queue.shutdown();
  EXPECT_EQ(clock.ticksElapsed(), 5U);
  EXPECT_EQ(clock.calls(), join({start(0), {pitch(1, 1000)}, stop(5), stop(5)}));
}

}  // namespace
