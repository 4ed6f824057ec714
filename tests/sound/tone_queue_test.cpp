#include "sound/tone_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/tone_schedule.h"
#include "tests/support/manual_sound_clock.h"
#include "tests/support/speaker_counters.h"

namespace {

// What the speaker does, read off the schedule: a pitch set on a tick, or the driver stopping.
constexpr int Stops = -1;
struct Change {
  std::int64_t tick;
  int period;  // Stops when the driver stops on that tick
  bool operator==(const Change&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Change& c) {
  return out << "{" << c.tick << ", " << c.period << "}";
}

std::vector<Change> timeline(const ToneSchedule& s) {
  std::vector<Change> changes;
  for (std::uint64_t n = s.first; n < s.next; ++n) {
    const ScheduledTone& tone = s.at(n);
    if (tone.start == NoTick) continue;
    changes.push_back({tone.start, tone.event.period <= SilencePeriod ? 36 : tone.event.period});
    const std::int64_t end = std::min(tone.cut, tone.end());
    if (tone.event.gapTicks > 0 && tone.soundEnd() < end) changes.push_back({tone.soundEnd(), 36});
    const bool followed = n + 1 < s.next && s.at(n + 1).start == end;
    if (!followed) changes.push_back({end, Stops});
  }
  return changes;
}

ToneEvent event(std::uint16_t period, std::uint32_t soundTicks, std::uint16_t gapTicks = 0) {
  return ToneEvent{period, soundTicks, gapTicks};
}

class ToneQueueTest : public ::testing::Test {
 protected:
  std::vector<Change> played() { return timeline(queue.schedule().copy()); }
  ManualSoundClock clock;
  ToneQueue queue{clock};
};

TEST_F(ToneQueueTest, PlaysThreeEventsTickByTick) {
  queue.enqueue(event(1000, 10));    // A
  queue.enqueue(event(36, 5));       // B, a rest
  queue.enqueue(event(2000, 8, 3));  // C with a gap
  EXPECT_EQ(played(),
            (std::vector<Change>{{1, 1000}, {11, 36}, {16, 2000}, {24, 36}, {27, Stops}}));
  clock.advance(26);
  EXPECT_TRUE(queue.driverState().running);
  clock.advance(1);
  EXPECT_FALSE(queue.driverState().running);
}

TEST_F(ToneQueueTest, CountsLongPhasesInFull) {
  queue.enqueue(event(1000, 65536));
  queue.enqueue(event(1100, 3 * 65536, 65535));
  EXPECT_EQ(played(),
            (std::vector<Change>{{1, 1000}, {65537, 1100}, {262145, 36}, {327680, Stops}}));
}

TEST_F(ToneQueueTest, AnEventQueuedWhilePlayingFollowsTheGapOfTheLastOne) {
  queue.enqueue(event(1000, 20, 4));
  clock.advance(10);
  queue.enqueue(event(5965, 640));
  EXPECT_EQ(played(), (std::vector<Change>{{1, 1000}, {21, 36}, {25, 5965}, {665, Stops}}));
}

TEST_F(ToneQueueTest, AnEventQueuedAfterTheDriverStoppedBeginsOnTheNextTick) {
  queue.enqueue(event(1000, 5));
  clock.advance(6);  // stopped on tick 6
  clock.advanceNs(100);
  queue.enqueue(event(1100, 5));
  EXPECT_EQ(played(), (std::vector<Change>{{1, 1000}, {6, Stops}, {7, 1100}, {12, Stops}}));
}

// The driver's counters against the ticks, for one event of 100 ticks and a gap of 50.
TEST_F(ToneQueueTest, TheCountersFollowThePhases) {
  queue.enqueue(event(1000, 100, 50));
  struct Row {
    std::int64_t tick;
    SpeakerCounters driver;
  };
  const Row rows[] = {{0, {true, 1, 0}},    {1, {true, 100, 50}}, {90, {true, 11, 50}},
                      {100, {true, 1, 50}}, {101, {true, 50, 0}}, {150, {true, 1, 0}},
                      {151, {false, 0, 0}}};
  for (const Row& row : rows) {
    const SpeakerCounters d = countersAt(queue.schedule().copy(), row.tick);
    EXPECT_EQ(d.running, row.driver.running) << row.tick;
    EXPECT_EQ(d.remainingTicks, row.driver.remainingTicks) << row.tick;
    EXPECT_EQ(d.pendingGap, row.driver.pendingGap) << row.tick;
  }
}

TEST_F(ToneQueueTest, DrainWaitEndsWithTenSoundingTicksLeft) {
  queue.enqueue(event(1000, 100, 50));
  clock.advance(1);  // the event is taken
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 91);
  const SpeakerCounters counters = countersAt(queue.schedule().copy(), tickAt(clock.now()));
  EXPECT_EQ(counters.remainingTicks, 10U);
  EXPECT_EQ(counters.pendingGap, 50U);
}

TEST_F(ToneQueueTest, DrainWaitCoversEveryPendingEvent) {
  queue.enqueue(event(1000, 30, 5));
  queue.enqueue(event(1100, 40, 5));
  queue.waitUntilDrained();
  // The second event is taken on tick 36 and has 10 ticks left after tick 66.
  EXPECT_EQ(clock.ticksElapsed(), 66);
}

TEST_F(ToneQueueTest, DrainWaitReturnsAtOnceWhenTheDriverStoppedByItself) {
  queue.waitUntilDrained();
  queue.enqueue(event(1000, 5));
  clock.advance(10);
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 10);
}

TEST_F(ToneQueueTest, AFullQueueWaitsUntilTheHeadIsTaken) {
  queue.enqueue(event(1000, 100));
  clock.advance(1);
  for (std::uint16_t i = 0; i < 32; ++i) {
    queue.enqueue(event(static_cast<std::uint16_t>(2000 + i), 5));
  }
  EXPECT_EQ(queue.pendingCount(), 32U);
  EXPECT_EQ(clock.ticksElapsed(), 1);
  queue.enqueue(event(3000, 5));  // the 33rd
  EXPECT_EQ(clock.ticksElapsed(), 101);
  EXPECT_EQ(queue.pendingCount(), 32U);
}

TEST_F(ToneQueueTest, HaltStopsAtOnceAndTheNextEnqueuePlaysThePendingEventsFirst) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 5));
  queue.enqueue(event(1200, 5, 2));
  clock.advance(10);
  queue.halt();
  EXPECT_EQ(queue.pendingCount(), 2U);
  EXPECT_FALSE(queue.driverState().running);
  clock.advance(50);  // nothing plays while halted
  queue.enqueue(event(1300, 5));
  EXPECT_EQ(
      played(),
      (std::vector<Change>{
          {1, 1000}, {11, Stops}, {61, 1100}, {66, 1200}, {71, 36}, {73, 1300}, {78, Stops}}));
}

TEST_F(ToneQueueTest, HaltOfAStoppedDriverDoesNothing) {
  queue.halt();
  queue.enqueue(event(1000, 3));
  clock.advance(10);
  queue.halt();
  EXPECT_EQ(played(), (std::vector<Change>{{1, 1000}, {4, Stops}}));
}

// After a halt that left events pending, a wait that needs the driver starts it again.
TEST_F(ToneQueueTest, AWaitForRoomAfterAHaltPlaysThePendingEvents) {
  queue.enqueue(event(1000, 100));
  clock.advance(1);
  for (int i = 0; i < 32; ++i) queue.enqueue(event(2000, 5));
  queue.halt();
  queue.enqueue(event(3000, 5));
  EXPECT_EQ(clock.ticksElapsed(), 2);
  // Cut at the halt on tick 1, the pending events from tick 2 on.
  EXPECT_EQ(played().front(), (Change{1, 1000}));
  EXPECT_EQ(played()[1], (Change{2, 2000}));
}

TEST_F(ToneQueueTest, ADrainWaitAfterAHaltPlaysThePendingEvents) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 20, 5));
  clock.advance(5);
  queue.halt();
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 16);  // restarted on 5, taken on 6, 10 left after 16
}

TEST_F(ToneQueueTest, ADrainWaitAfterAHaltWithNothingPendingCountsThePhaseAsFinished) {
  queue.enqueue(event(1000, 100));
  clock.advance(5);
  queue.halt();
  queue.waitUntilDrained();
  EXPECT_EQ(clock.ticksElapsed(), 5);
}

TEST_F(ToneQueueTest, ShutdownAfterAHaltDropsThePendingEvents) {
  queue.enqueue(event(1000, 100));
  queue.enqueue(event(1100, 5));
  clock.advance(5);
  queue.halt();
  queue.shutdown();
  EXPECT_EQ(clock.ticksElapsed(), 5);
  EXPECT_EQ(played(), (std::vector<Change>{{1, 1000}, {6, Stops}}));
}

TEST_F(ToneQueueTest, ShutdownPlaysEverythingQueuedToItsEnd) {
  for (int i = 0; i < 20; ++i) queue.enqueue(event(static_cast<std::uint16_t>(1000 + i), 7, 2));
  queue.shutdown();
  EXPECT_EQ(clock.ticksElapsed(), 181);
  EXPECT_FALSE(queue.driverState().running);
}

// The end of the run waits for the music only while somebody may hear it: the moment the device
// is found gone (or never came), what is left is dropped, within HeardCheckEveryNs.
TEST_F(ToneQueueTest, ShutdownDropsTheMusicOnceNobodyHearsIt) {
  struct Case {
    std::int64_t heardUntilNs;  // the output says it is heard before this game time
    std::int64_t endsByNs;      // shutdown has returned by then
    bool played;                // the music played to its end
  };
  constexpr std::int64_t Second = 1'000'000'000;
  const std::int64_t tuneEnd = tickStartNs(1 + 5 * 702);  // some 6 s
  const Case cases[] = {
      {0, 0, false},                                           // never heard: no wait at all
      {Second, Second + ToneQueue::HeardCheckEveryNs, false},  // lost a second into the music
      {tuneEnd + Second, tuneEnd, true},                       // heard throughout
  };
  for (const Case& c : cases) {
    ManualSoundClock hand;
    ToneQueue tones(hand);
    for (int i = 0; i < 5; ++i) tones.enqueue(event(static_cast<std::uint16_t>(1000 + i), 700, 2));
    tones.shutdown([&] { return hand.now() < c.heardUntilNs; });
    EXPECT_LE(hand.now(), c.endsByNs) << c.heardUntilNs;
    EXPECT_EQ(hand.now() >= tuneEnd, c.played) << c.heardUntilNs;
    EXPECT_FALSE(tones.busy()) << c.heardUntilNs;
  }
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
  EXPECT_EQ(clock.ticksElapsed(), 5);
  EXPECT_EQ(played(), (std::vector<Change>{{1, 1000}, {6, Stops}}));
}

// A wait that the clock's event loop interrupts (Ctrl+C twice, say) sees the abort at once.
class AbortingClock final : public SoundClock {
 public:
  std::int64_t now() const override { return 0; }
  void waitUntil(std::int64_t) override {
    ++waits;
    if (queue != nullptr) queue->abort();
  }
  ToneQueue* queue = nullptr;
  int waits = 0;
};

TEST(ToneQueueWaits, AnAbortFromTheEventLoopEndsShutdown) {
  AbortingClock clock;
  ToneQueue queue(clock);
  clock.queue = &queue;
  queue.enqueue(event(1000, 1000000));
  queue.shutdown();
  EXPECT_EQ(clock.waits, 1);
}

// Which period sounds on a tick, and until when: what the audio device renders.
TEST(ToneScheduleRendering, SoundingPeriodsAndTheirEnds) {
  ToneSchedule s;
  appendTone(s, event(1000, 10, 2), 0);  // 1..11, gap to 13
  appendTone(s, event(20, 3), 0);        // a rest, 13..16
  appendTone(s, event(2000, 4), 0);      // 16..20
  struct Row {
    std::int64_t tick;
    std::uint16_t period;
    std::int64_t until;
  };
  const Row rows[] = {{0, 36, 1},   {1, 1000, 11},  {10, 1000, 11},  {11, 36, 13},
                      {13, 36, 16}, {16, 2000, 20}, {20, 36, NoTick}};
  for (const Row& row : rows) {
    const SoundingPeriod p = soundingAt(s, row.tick);
    EXPECT_EQ(p.period, row.period) << row.tick;
    EXPECT_EQ(p.until, row.until) << row.tick;
  }
  haltAt(s, 17);
  EXPECT_EQ(soundingAt(s, 17).period, 2000);
  EXPECT_EQ(soundingAt(s, 18).period, 36);
}

}  // namespace
