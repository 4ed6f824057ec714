#include "audio/stream_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound_time.h"
#include "sound/tone_schedule.h"

namespace {

constexpr std::uint32_t Rate = 48000;
constexpr std::size_t Frames = 2048;
constexpr std::int64_t Ms = 1'000'000;
const std::int64_t Period = newStreamTiming(Rate, Frames).periodNs;  // 42.67 ms
const std::int64_t Delay = 0;  // a buffer is placed at its callback's time

// A schedule that sounds all the time, and one that is silent.
ToneSchedule sounding() {
  ToneSchedule s;
  appendTone(s, ToneEvent{1000, 0xFFFFFFF, 0}, -1);
  return s;
}
const ToneSchedule Silent;

struct Placements {
  std::vector<std::int64_t> placed;  // game time of each buffer's first frame
  std::int64_t reanchors = 0;
};

// How many times the mapping was set anew: buffers that do not follow the one before.
std::int64_t reanchorsIn(const std::vector<std::int64_t>& placed) {
  const auto length = static_cast<std::int64_t>(Frames * 1'000'000'000ULL / Rate);
  std::int64_t count = 0;
  for (std::size_t k = 1; k < placed.size(); ++k) {
    if (std::llabs(placed[k] - placed[k - 1] - length) > 1) ++count;
  }
  return count;
}

// Callbacks at the game times `calls`, each for one buffer.
Placements play(const std::vector<std::int64_t>& calls, const ToneSchedule& schedule) {
  StreamTiming timing = newStreamTiming(Rate, Frames);
  Placements run;
  for (std::int64_t at : calls) {
    run.placed.push_back(placeBuffer(timing, at, Frames, schedule, true));
    bufferDone(timing, Frames);
  }
  run.reanchors = reanchorsIn(run.placed);
  return run;
}

// Callbacks every `period` ns from 1 s on, with `jitter(k)` added to the k-th.
template <typename Jitter>
std::vector<std::int64_t> callbacks(int count, double period, Jitter jitter) {
  std::vector<std::int64_t> calls;
  for (int k = 0; k < count; ++k) {
    calls.push_back(1000 * Ms + static_cast<std::int64_t>(k * period) + jitter(k));
  }
  return calls;
}
std::int64_t none(int) { return 0; }

// Frame k sounds frame 0's time plus k frames: the stream is rendered without a hole or overlap.
bool contiguous(const Placements& run, std::size_t from, std::size_t to) {
  for (std::size_t k = from + 1; k < to; ++k) {
    const std::int64_t expected =
        run.placed[from] + static_cast<std::int64_t>((k - from) * Frames * 1'000'000'000ULL / Rate);
    if (std::llabs(run.placed[k] - expected) > 1) return false;
  }
  return true;
}

TEST(StreamTimingTest, ASteadyStreamIsPlacedAtItsCallbacksFrameAfterFrame) {
  const Placements run = play(callbacks(200, static_cast<double>(Period), none), sounding());
  EXPECT_EQ(run.placed.front(), 1000 * Ms - Delay);
  EXPECT_TRUE(contiguous(run, 0, run.placed.size()));
  EXPECT_EQ(run.reanchors, 0);
}

struct NoisyCase {
  std::string name;
  std::vector<std::int64_t> calls;
};

// Jitter, a burst at the start while the server fills its buffer, a device a little off the
// clock: while the tune sounds, none of it moves the music.
TEST(StreamTimingTest, NoiseAndDriftNeverMoveSoundingMusic) {
  const double period = static_cast<double>(Period);
  std::vector<std::int64_t> burst = {1000 * Ms, 1000 * Ms + 1 * Ms, 1000 * Ms + 2 * Ms};
  for (std::int64_t at : callbacks(200, period, none)) burst.push_back(at + Period);
  const NoisyCase cases[] = {
      {"jitter of 8 ms", callbacks(300, period, [](int k) { return ((k * 7919) % 17 - 8) * Ms; })},
      {"a burst of three at the start", burst},
      {"a device 0.01 % slow", callbacks(1000, period * 1.0001, none)},
      {"a device 6 % fast for 10 s", callbacks(234, period / 1.06, none)},
      {"a device 1.6 % slow for 5 s", callbacks(117, period * 1.016, none)},
  };
  for (const NoisyCase& c : cases) {
    const Placements run = play(c.calls, sounding());
    EXPECT_EQ(run.reanchors, 0) << c.name;
    EXPECT_TRUE(contiguous(run, 0, run.placed.size())) << c.name;
  }
}

// A stall (a server stopped for 2 s, a stream started again after a pause): the stream goes on
// from where the clock is, so later notes keep their times and the stall is a hole.
TEST(StreamTimingTest, AStreamThatFellBehindIsMovedOnToTheClock) {
  static_assert(BehindBuffers > FreshToneLagBuffers);
  std::vector<std::int64_t> calls = callbacks(20, static_cast<double>(Period), none);
  const std::int64_t resume = calls.back() + 2000 * Ms;
  for (int k = 0; k < 20; ++k) calls.push_back(resume + k * Period);
  const Placements run = play(calls, sounding());
  EXPECT_EQ(run.reanchors, 1);
  EXPECT_NEAR(static_cast<double>(run.placed[20]), static_cast<double>(resume),
              static_cast<double>(Ms));
  EXPECT_TRUE(contiguous(run, 0, 20));
  EXPECT_TRUE(contiguous(run, 20, 40));
}

// A stall while a late open's lag is held (the opening played whole, a second behind the clock,
// the lag left for the next silence): the stream is moved on to the clock, so the notes after it
// keep their times, and the music the lag held is skipped with the stall. That is a cut beyond
// the stall itself, counted for the player; a stall with no lag held, or one whose lag held only
// silence, costs nothing but the stall.
TEST(StreamTimingTest, AStallThatSkipsTheMusicALagHeldIsACut) {
  const struct {
    const char* what;
    std::int64_t openTakes;  // from the sound to the open's return
    std::uint32_t toneTicks;
    int heldMusicSkipped;
  } cases[] = {
      {"a late open's lag, in the tune", 1000 * Ms, 3000, 1},
      {"an open in time, in the tune", 0, 3000, 0},
      {"a late open's lag, the tune over", 1000 * Ms, 200, 0},
  };
  for (const auto& c : cases) {
    ToneSchedule schedule;
    const std::int64_t wanted = 1000 * Ms;
    appendTone(schedule, ToneEvent{1000, c.toneTicks, 0}, tickAt(wanted));
    const std::int64_t openedAt = wanted + c.openTakes;
    StreamTiming timing = newStreamTiming(Rate, Frames, wanted - 2 * Ms, openedAt);
    std::int64_t call = openedAt + 20 * Ms;
    for (int k = 0; k < 20; ++k, call += Period) {
      placeBuffer(timing, call, Frames, schedule, true);
      bufferDone(timing, Frames);
    }
    call += 300 * Ms;  // stalled
    const std::int64_t placed = placeBuffer(timing, call, Frames, schedule, true);
    EXPECT_EQ(timing.fellBehind, 1) << c.what;
    EXPECT_EQ(timing.heldMusicSkipped, c.heldMusicSkipped) << c.what;
    EXPECT_NEAR(static_cast<double>(placed), static_cast<double>(call), static_cast<double>(Ms))
        << c.what;
  }
}

// Callbacks with the process stopped and continued before buffer `stopBefore`; those from there
// on come `lag` ns late in game time (a server slow to run the stream again).
Placements playThroughAStop(const std::vector<std::int64_t>& calls, std::size_t stopBefore,
                            std::int64_t lag, const ToneSchedule& schedule) {
  StreamTiming timing = newStreamTiming(Rate, Frames);
  Placements run;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (k == stopBefore) streamContinued(timing);
    const std::int64_t at = calls[k] + (k >= stopBefore ? lag : 0);
    run.placed.push_back(placeBuffer(timing, at, Frames, schedule, true));
    bufferDone(timing, Frames);
  }
  run.reanchors = reanchorsIn(run.placed);
  return run;
}

// A server that holds part of the stream ahead plays on while the process is stopped: the stream
// makes up for what it played on with as much silence (no more than the lead it held), then goes
// on from where it stood, so that the music stops with the game.
TEST(StreamTimingTest, WhatTheServerPlayedOnThroughAStopIsMadeUpWithSilence) {
  struct StopCase {
    const char* name;
    std::int64_t pausedNs;
  };
  const StopCase cases[] = {{"a short stop", 50 * Ms}, {"a long stop", 2000 * Ms}, {"none", 0}};
  for (const StopCase& c : cases) {
    StreamTiming timing = newStreamTiming(Rate, Frames);
    // The server takes four buffers at once, then one a period: the stream leads by four.
    std::int64_t at = 1000 * Ms;
    for (int k = 0; k < 44; ++k) {
      if (k >= 4) at += Period;
      placeBuffer(timing, at, Frames, sounding(), true);
      bufferDone(timing, Frames);
    }
    const std::int64_t lead = timing.leadNs;
    EXPECT_GT(lead, 3 * Period) << c.name;
    const std::int64_t stood = frameTimeNs(timing, timing.nextFrame);
    const std::int64_t from = timing.nextFrame;
    streamContinued(timing, c.pausedNs);
    const std::int64_t silent = std::min(c.pausedNs, lead);
    const std::int64_t placed = placeBuffer(timing, at + Period, Frames, sounding(), true);
    EXPECT_NEAR(static_cast<double>(placed), static_cast<double>(stood - silent), 1) << c.name;
    // Muted: the frames up to where it stood.
    EXPECT_NEAR(static_cast<double>(std::max<std::int64_t>(0, timing.silentUntilFrame - from)),
                static_cast<double>(silent) * Rate / 1e9, 1)
        << c.name;
  }
}

// A stop of the process comes as an event: the stream goes on from where it stood however late
// the server runs it again, so no note is lost to the stop (a gap in the callbacks alone, with no
// stop, is a stall and is moved on to the clock, above). The lag is taken out in the next
// silence, so the notes come back on the clock.
TEST(StreamTimingTest, AfterAContinueTheStreamGoesOnWhereItStood) {
  const std::vector<std::int64_t> calls = callbacks(60, static_cast<double>(Period), none);
  for (std::int64_t lag : {5 * Period, 10 * Period, 2000 * Ms}) {
    const Placements run = playThroughAStop(calls, 20, lag, sounding());
    EXPECT_EQ(run.reanchors, 0) << lag;
    EXPECT_TRUE(contiguous(run, 0, run.placed.size())) << lag;
  }
  // A tone that ends 30 buffers in: the lag goes in the silence after it.
  ToneSchedule ending;
  appendTone(ending, ToneEvent{1000, static_cast<std::uint32_t>(tickAt(30 * Period)), 0},
             tickAt(1000 * Ms));
  const Placements run = playThroughAStop(calls, 20, 5 * Period, ending);
  EXPECT_TRUE(contiguous(run, 0, 30));
  EXPECT_EQ(run.reanchors, 1);
  EXPECT_NEAR(static_cast<double>(run.placed.back()),
              static_cast<double>(calls.back() + 5 * Period), static_cast<double>(Period));
}

// In silence, drift is taken out where nobody hears it: the stream stays within a few buffers
// of the clock whatever the device's rate.
TEST(StreamTimingTest, SilenceKeepsAnyDeviceOnTheClock) {
  for (double factor : {1.06, 1.0001, 1 / 1.0001, 1 / 1.06}) {
    const std::vector<std::int64_t> calls =
        callbacks(500, static_cast<double>(Period) / factor, none);
    const Placements run = play(calls, Silent);
    for (std::size_t k = 10; k < calls.size(); ++k) {
      ASSERT_LE(std::llabs(run.placed[k] - (calls[k] - Delay)), (SilentSlackBuffers + 1) * Period)
          << "rate x" << factor << ", buffer " << k;
    }
  }
}

// A stream ahead of the clock (a server that filled its buffer in a burst) has rendered silence
// into the future; a tone queued then, on a stopped driver, still sounds from its start, in the
// next buffer.
TEST(StreamTimingTest, AToneQueuedWhileTheStreamRunsAheadKeepsItsStart) {
  StreamTiming timing = newStreamTiming(Rate, Frames);
  ToneSchedule schedule;
  std::int64_t now = 1000 * Ms;
  for (int k = 0; k < 4; ++k) {  // the burst
    placeBuffer(timing, now + k * Ms, Frames, schedule, true);
    bufferDone(timing, Frames);
  }
  now += 3 * Period;
  placeBuffer(timing, now, Frames, schedule, true);
  bufferDone(timing, Frames);
  ASSERT_GT(frameTimeNs(timing, timing.nextFrame), now) << "the stream is not ahead";
  const std::uint64_t number = appendTone(schedule, ToneEvent{1000, 100, 0}, tickAt(now));
  const std::int64_t toneStart = tickStartNs(schedule.at(number).start);
  now += Period;
  EXPECT_EQ(placeBuffer(timing, now, Frames, schedule, true), toneStart);
}

// A stream that starts for a tone (the first sound, a parked stream started again, a device
// opened again after a silence, the schedule still holding an earlier tune) starts with it: the
// tone queued a moment before the first callback sounds from its start, after the lead-in of
// silence; one queued long before (a device that opened late) is joined where the clock is.
TEST(StreamTimingTest, AStreamStartedForAToneStartsWithIt) {
  for (std::int64_t lag : {std::int64_t{0}, 3 * Ms, 40 * Ms, 4000 * Ms}) {
    ToneSchedule schedule;
    appendTone(schedule, ToneEvent{1000, 100, 0}, tickAt(200 * Ms));  // an earlier tune's note
    const std::int64_t queued = 1000 * Ms;
    const std::uint64_t number = appendTone(schedule, ToneEvent{1000, 1000, 0}, tickAt(queued));
    const std::int64_t toneStart = tickStartNs(schedule.at(number).start);
    StreamTiming timing = newStreamTiming(Rate, Frames);
    const std::int64_t call = queued + lag;
    const std::int64_t placed = placeBuffer(timing, call, Frames, schedule, true);
    if (lag <= FreshToneLagBuffers * Period) {
      EXPECT_EQ(placed, toneStart - StartLeadIn.count()) << lag;
    } else {
      EXPECT_EQ(placed, call) << lag;
    }
  }
}

// A device that takes up to 2 s to open (a server stopped, then continued) plays the sound that
// opened it whole, however long after its open the server's first callback comes within
// FirstCallbackWithin; one that took longer joins where the clock is.
TEST(StreamTimingTest, ADeviceThatOpensLateWithinTheHoldPlaysTheSoundThatOpenedItWhole) {
  struct Case {
    std::int64_t openTakes;      // from the sound to the open's return
    std::int64_t callbackAfter;  // from the open's return to the first callback
    bool whole;
  };
  const Case cases[] = {
      {1000 * Ms, 50 * Ms, true},  {1800 * Ms, 50 * Ms, true},  {1800 * Ms, 400 * Ms, true},
      {2050 * Ms, 200 * Ms, true}, {2600 * Ms, 50 * Ms, false}, {4000 * Ms, 50 * Ms, false},
  };
  for (const Case& c : cases) {
    ToneSchedule schedule;
    const std::int64_t wanted = 1000 * Ms;
    const std::uint64_t number = appendTone(schedule, ToneEvent{1000, 5000, 0}, tickAt(wanted));
    const std::int64_t toneStart = tickStartNs(schedule.at(number).start);
    const std::int64_t openedAt = wanted + c.openTakes;
    StreamTiming timing = newStreamTiming(Rate, Frames, wanted - 2 * Ms, openedAt);
    const std::int64_t call = openedAt + c.callbackAfter;
    const std::int64_t placed = placeBuffer(timing, call, Frames, schedule, true);
    EXPECT_EQ(placed, c.whole ? toneStart - StartLeadIn.count() : call)
        << c.openTakes / Ms << " ms to open, " << c.callbackAfter / Ms << " ms to call back";
  }
}

}  // namespace

// While the game's time stands a buffer is silence and the stream stays where it stood, however
// many continues have come; once the time runs, a continue not taken up yet is taken up.
TEST(StreamTimingTest, WhileTheGameTimeStandsBuffersAreSilentAndTheContinueWaits) {
  struct StepCase {
    const char* name;
    bool clockStands;
    std::uint64_t continues;
    std::uint64_t continuesSeen;
    BufferStep step;
  };
  const StepCase cases[] = {
      {"running, nothing new", false, 3, 3, BufferStep::Play},
      {"running, a continue came", false, 4, 3, BufferStep::Continue},
      {"stopping itself", true, 3, 3, BufferStep::Silence},
      {"running again, its continue not counted yet", true, 3, 3, BufferStep::Silence},
      {"standing, an outside continue counted before", true, 4, 3, BufferStep::Silence},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(bufferStep(c.clockStands, c.continues, c.continuesSeen), c.step) << c.name;
  }
}
