#include "audio/tick_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sound/tone_queue.h"

// The tick clock driven by hand: the test is the wall clock, the device (its callbacks) and the
// timer thread. Ticks are counted by a handler that never stops the run, so that the count at
// any moment says how much of the music's timeline has been played.

namespace {

constexpr double TickSeconds = 2048.0 / 1193182.0;
constexpr std::size_t Buffer = 1024;
// A callback renders its whole buffer at once, so the ticks run may be ahead of the wall clock by
// up to one buffer's worth: 1024 samples at 48 kHz are 12.4 ticks.
constexpr double OneBuffer = 13;

class TickClockTest : public ::testing::Test, private SoundTickHandler {
 protected:
  TickClockTest() { clock.attach(this); }
  ~TickClockTest() override { clock.attach(nullptr); }

  // The wall clock, in seconds since the title.
  double t = 0;
  bool streamWanted = false;
  double ticks = 0;  // ticks run so far (whole numbers)
  TickClock clock{
      [this](bool wanted) { streamWanted = wanted; },
      [this] {
        return TickClock::Clock::time_point(std::chrono::duration_cast<TickClock::Clock::duration>(
            std::chrono::duration<double>(t + 1000.0)));
      }};
  std::vector<float> out = std::vector<float>(Buffer);

  void startTick() {
    std::lock_guard<std::mutex> hold(clock.driverLock());
    clock.startSoundTick();
  }
  // The device calls back at `seconds`.
  void callbackAt(double seconds) {
    t = seconds;
    clock.fill(out.data(), out.size());
  }
  // The device calls back once per buffer from `from` to `to`.
  void playFromTo(double from, double to, std::uint32_t rate = 48000) {
    for (double at = from; at < to; at += static_cast<double>(Buffer) / rate) callbackAt(at);
    t = to;
  }
  // A perfect timer thread, from now to `seconds`: every timer runs when it was asked for.
  void timersUntil(double seconds) {
    std::lock_guard<std::mutex> hold(clock.driverLock());
    for (;;) {
      const auto next = clock.nextTimer();
      if (!next) break;
      const double at = std::chrono::duration<double>(next->time_since_epoch()).count() - 1000.0;
      if (at > seconds) break;
      t = std::max(t, at);
      clock.onTimer(*next);
    }
    t = seconds;
  }
  // The process stands still from now until `seconds`; the timer then wakes that late.
  void stoppedUntil(double seconds) {
    std::lock_guard<std::mutex> hold(clock.driverLock());
    const auto next = clock.nextTimer();
    t = seconds;
    if (next) clock.onTimer(*next);
  }
  TickClock::Device device() {
    std::lock_guard<std::mutex> hold(clock.driverLock());
    return clock.device();
  }
  // Ticks of the title's timeline due by `seconds`.
  static double dueBy(double seconds) { return std::floor(seconds / TickSeconds); }

 private:
  void onSoundTick() override { ++ticks; }
};

// The device opens a second after the title: real time has counted the music so far, and the
// device's first buffer goes on from exactly there, nothing run twice and nothing skipped.
TEST_F(TickClockTest, ADeviceThatOpensLateJoinsWhereTheClockHasReached) {
  startTick();
  EXPECT_TRUE(streamWanted);
  timersUntil(0.999);
  EXPECT_EQ(device(), TickClock::Device::Waiting) << "no callback within the late bound";
  EXPECT_NEAR(ticks, dueBy(0.999), 8) << "real time counts, in batches";
  t = 1.0;
  ASSERT_TRUE(clock.deviceOpened(48000));
  callbackAt(1.0);
  EXPECT_EQ(device(), TickClock::Device::Carrying);
  // The first buffer holds the ticks up to 1.0 s plus its own length.
  EXPECT_NEAR(ticks, dueBy(1.0 + 1024.0 / 48000), 1);
  double before = ticks;
  for (int i = 0; i < 200; ++i) {
    callbackAt(1.0 + (i + 1) * 1024.0 / 48000);
    EXPECT_TRUE(ticks - before == 12 || ticks - before == 13) << "buffer " << i;
    before = ticks;
  }
  EXPECT_NEAR(ticks, dueBy(1.0 + 201 * 1024.0 / 48000), 1);
  EXPECT_EQ(clock.statusMessage(), "");
}

// A device that calls back once and then not for two seconds (a server starting its stream)
// is no loss: real time carries the music meanwhile, and the device takes it over again.
TEST_F(TickClockTest, ASlowStartIsNoLoss) {
  startTick();
  t = 0.005;
  ASSERT_TRUE(clock.deviceOpened(48000));
  callbackAt(0.005);
  timersUntil(2.0);
  EXPECT_EQ(device(), TickClock::Device::Waiting);
  // The music began with the device's first buffer, 5 ms after the title.
  EXPECT_NEAR(ticks, dueBy(2.0 - 0.005), 8);
  playFromTo(2.0, 5.0);
  EXPECT_EQ(device(), TickClock::Device::Carrying);
  EXPECT_NEAR(ticks, dueBy(5.0 - 0.005), OneBuffer);
  EXPECT_EQ(clock.statusMessage(), "");
}

// Steady callbacks that stop: after the late bound real time takes the run from where the
// samples left it, so the music's clock keeps its time; past the stall bound the device counts
// as lost. When it calls back again, it is taken back where the clock has reached.
TEST_F(TickClockTest, ADeviceThatStopsIsHandedBackToRealTimeAndTakenBackWhenItReturns) {
  startTick();
  ASSERT_TRUE(clock.deviceOpened(48000));
  playFromTo(0.0, 3.0);
  timersUntil(3.1);
  EXPECT_EQ(device(), TickClock::Device::Carrying);
  timersUntil(4.5);
  EXPECT_EQ(device(), TickClock::Device::Waiting);
  EXPECT_NEAR(ticks, dueBy(4.5), 8);
  EXPECT_EQ(clock.statusMessage(),
            "sound went off 3.0 s into the game: the audio device stopped taking sound");
  playFromTo(4.5, 6.0);
  EXPECT_EQ(device(), TickClock::Device::Carrying);
  EXPECT_NEAR(ticks, dueBy(6.0), OneBuffer);
  EXPECT_EQ(clock.statusMessage(),
            "sound went off 3.0 s into the game: the audio device stopped taking sound, and came "
            "back later");
}

// Ctrl+Z in the middle of the music, fg five seconds later: the time stopped counts for
// nothing, on the device's samples and on real time alike.
TEST_F(TickClockTest, AStoppedProcessGoesOnFromWhereItStood) {
  startTick();
  ASSERT_TRUE(clock.deviceOpened(48000));
  playFromTo(0.0, 2.0);
  const double atStop = ticks;
  stoppedUntil(7.0);
  EXPECT_EQ(device(), TickClock::Device::Carrying);
  EXPECT_EQ(ticks, atStop);
  playFromTo(7.0, 8.0);
  EXPECT_NEAR(ticks, dueBy(3.0), OneBuffer);
  EXPECT_EQ(clock.statusMessage(), "");

  // Now without a device: real time alone.
  clock.deviceFailed("gone");
  timersUntil(9.0);
  const double beforeSecondStop = ticks;
  stoppedUntil(20.0);
  EXPECT_LE(ticks - beforeSecondStop, 2.0 * TickClock::TicksPerWakeup) << "no race to catch up";
  timersUntil(21.0);
  EXPECT_NEAR(ticks - beforeSecondStop, dueBy(1.0), 2.0 * TickClock::TicksPerWakeup);
}

// The run began after the device's last callback, and the device hung right then: the hand-back
// puts the run's origin after that callback and plays every tick at its time, at any rate.
TEST_F(TickClockTest, ARunStartedAfterTheLastCallbackIsHandedBackWithoutWrapping) {
  for (const std::uint32_t rate : {44100U, 48000U}) {
    SCOPED_TRACE(rate);
    t += 100;  // a fresh stretch of time for each rate
    ASSERT_TRUE(clock.deviceOpened(rate));
    const double begin = t;
    playFromTo(begin, begin + 0.5, rate);  // the stream runs, nothing to play
    {
      std::lock_guard<std::mutex> hold(clock.driverLock());
      clock.startSoundTick();
    }
    const double before = ticks;
    const double started = t;
    timersUntil(started + 0.5);
    EXPECT_EQ(device(), TickClock::Device::Waiting);
    EXPECT_NEAR(ticks - before, dueBy(0.5), 8);
    timersUntil(started + 2000 * TickSeconds);
    EXPECT_NEAR(ticks - before, 2000, 8);
    std::lock_guard<std::mutex> hold(clock.driverLock());
    clock.stopSoundTick();
  }
}

TEST_F(TickClockTest, ADeviceLaterThanTheOpenBoundStaysUnused) {
  startTick();
  timersUntil(3.5);
  EXPECT_FALSE(clock.deviceOpened(48000));
  EXPECT_EQ(device(), TickClock::Device::None);
  timersUntil(6.0);
  EXPECT_NEAR(ticks, dueBy(6.0), 8);
  EXPECT_EQ(clock.statusMessage(), "sound was off: the audio device did not open within 3 s");
}

TEST_F(TickClockTest, AFailedOpenIsReportedAndRealTimeCounts) {
  startTick();
  t = 0.01;
  clock.deviceFailed("no audio device could be opened (none there)");
  timersUntil(1.0);
  EXPECT_NEAR(ticks, dueBy(1.0), 8);
  EXPECT_EQ(clock.statusMessage(), "sound was off: no audio device could be opened (none there)");
}

// The stream may idle once the tick has stopped and the last sound has faded out.
TEST_F(TickClockTest, TheStreamIdlesAfterQuietBuffersAndRunsAgainForTheNextSound) {
  startTick();
  ASSERT_TRUE(clock.deviceOpened(48000));
  playFromTo(0.0, 0.5);
  {
    std::lock_guard<std::mutex> hold(clock.driverLock());
    clock.stopSoundTick();
  }
  EXPECT_TRUE(streamWanted);
  playFromTo(0.5, 0.6);
  EXPECT_FALSE(streamWanted);
  startTick();
  EXPECT_TRUE(streamWanted);
}

}  // namespace
