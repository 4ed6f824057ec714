#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/real_time_ticker.h"
#include "audio/silent_sound_clock.h"
#include "sound/tone_queue.h"

// These run the tick on real threads: they check what happens and in which order, never how
// fast (the rate is measured by the benchmarks).

namespace {

using namespace std::chrono_literals;

// A silent clock that remembers the periods it was given, to see the driver's work in order.
class RecordingRealTimeClock final : public SoundBackend {
 public:
  void switchSpeakerOn() override { on_ = true; }
  void setPeriod(std::uint16_t period) override { periods_.push_back(period); }
  void switchSpeakerOff() override { on_ = false; }
  void startSoundTick() override { ticker_.start(); }
  void stopSoundTick() override { ticker_.stop(); }

  std::vector<std::uint16_t> soundingPeriods() const {
    std::lock_guard<std::mutex> hold(driverLock());
    std::vector<std::uint16_t> sounding;
    for (std::uint16_t p : periods_) {
      if (p > 36) sounding.push_back(p);
    }
    return sounding;
  }
  bool speakerOn() const {
    std::lock_guard<std::mutex> hold(driverLock());
    return on_;
  }

 private:
  bool on_ = false;
  std::vector<std::uint16_t> periods_;
  RealTimeTicker ticker_{driverLock(), [this] { runTick(); }};
};

TEST(RealTimeClockTest, TheDriverPlaysEveryEventInOrderWhileTheProducerGoesOn) {
  RecordingRealTimeClock clock;
  ToneQueue queue{clock};
  std::vector<std::uint16_t> expected;
  for (std::uint16_t i = 0; i < 100; ++i) {
    const auto period = static_cast<std::uint16_t>(1000 + i);
    queue.enqueue(ToneEvent{period, 1, static_cast<std::uint16_t>(i % 2)});
    expected.push_back(period);
    if (i == 50) queue.waitUntilDrained();
  }
  queue.shutdown();
  EXPECT_EQ(clock.soundingPeriods(), expected);
  EXPECT_FALSE(queue.driverState().running);
  EXPECT_EQ(queue.pendingCount(), 0U);
  EXPECT_FALSE(clock.speakerOn());
}

TEST(RealTimeClockTest, AbortEndsAShutdownThatWouldWaitForWeeks) {
  SilentSoundClock clock;
  ToneQueue queue{clock};
  queue.enqueue(ToneEvent{1000, 0x7FFFFFFF, 0});
  queue.enqueue(ToneEvent{1100, 5, 0});
  // Once the long event sounds, the shutdown is bound to wait; the abort comes from elsewhere.
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (queue.driverState().remainingTicks <= 1 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  std::thread player([&queue] { queue.shutdown(); });
  queue.abort();
  player.join();
  EXPECT_FALSE(queue.driverState().running);
  EXPECT_EQ(queue.pendingCount(), 0U);
}

TEST(RealTimeClockTest, SilentClockTellsWhySoundIsOff) {
  EXPECT_EQ(SilentSoundClock("sound was off: no device").statusMessage(),
            "sound was off: no device");
  EXPECT_EQ(SilentSoundClock().statusMessage(), "");
}

// Tick k falls k * 2048 / 1193182 s after the origin, truncated to the nanosecond and computed
// afresh for each k, so the error never grows past one nanosecond.
TEST(RealTimeTickerTest, PlacesEveryTickOnTheWholeNumberTimeline) {
  struct Case {
    std::uint64_t tick;
    std::int64_t nanoseconds;
  };
  const Case cases[] = {{0, 0},
                        {1, 1716418},
                        {582, 998955733},          // just short of a second
                        {1193182, 2048000000000},  // exactly 2048 s
                        {std::uint64_t{1} << 31, 3685981276204300}};
  for (const Case& c : cases) {
    EXPECT_EQ(RealTimeTicker::tickOffset(c.tick).count(), c.nanoseconds) << "tick " << c.tick;
  }
}

TEST(RealTimeTickerTest, ARunResumedFromThePastMakesUpTheMissedTicksAtOnce) {
  std::mutex lock;
  std::condition_variable counted;
  std::uint64_t ticks = 0;
  RealTimeTicker ticker(lock, [&] {
    if (++ticks == 100) counted.notify_all();
  });
  std::unique_lock<std::mutex> hold(lock);
  // A run that began 10 s ago, of which 20 ticks were made elsewhere: ticks 21 to 5826 are due.
  ticker.resume(RealTimeTicker::Clock::now() - 10s, 21);
  ASSERT_TRUE(counted.wait_for(hold, 30s, [&] { return ticks >= 100; }));
  // The ticker keeps the lock while ticks are due, so by the time the lock is back all of them
  // have been made, but for the last batch, which waits for the time of its last tick.
  EXPECT_GE(ticks, 5806U - (RealTimeTicker::TicksPerWakeup - 1));
  ticker.stop();
}

}  // namespace
