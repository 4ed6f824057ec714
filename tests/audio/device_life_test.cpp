#include "audio/device_life.h"

#include <gtest/gtest.h>

namespace {

using S = DeviceState;
using E = DeviceEvent;
using A = DeviceAction;

struct Row {
  S state;
  E event;
  bool wanted;
  bool exiting;
  DeviceStep step;
};

// The whole life of the device: every transition that does something, and the events that must
// do nothing where they come.
TEST(DeviceLifeTest, EveryTransition) {
  const Row rows[] = {
      // Opened with the first sound; an open in progress is never interrupted.
      {S::Closed, E::Want, true, false, {S::Opening, A::Open}},
      {S::Opening, E::Want, true, false, {S::Opening, A::None}},
      {S::Opening, E::Quiet, false, false, {S::Opening, A::None}},
      {S::Opening, E::Exit, false, true, {S::Opening, A::None}},
      // A late open joins the run: playing if sound is still wanted, parked if not.
      {S::Opening, E::Opened, true, false, {S::Playing, A::Start}},
      {S::Opening, E::Opened, false, false, {S::Parked, A::Park}},
      {S::Opening, E::Opened, true, true, {S::Playing, A::Start}},
      {S::Opening, E::Opened, false, true, {S::Closing, A::Close}},
      // A failed open is no failure for good: the next sound tries again.
      {S::Opening, E::OpenFailed, true, false, {S::Closed, A::None}},
      {S::Opening, E::OpenFailed, true, true, {S::Closed, A::Quit}},
      // Between sounds the stream parks, and the next sound starts it with the next buffer.
      {S::Playing, E::Quiet, false, false, {S::Parked, A::Park}},
      {S::Parked, E::Want, true, false, {S::Playing, A::Start}},
      {S::Playing, E::Want, true, false, {S::Playing, A::None}},
      // A long silence closes it; the library's word that it is gone closes it too, and the next
      // sound opens it again.
      {S::Parked, E::Idle, false, false, {S::Closing, A::Close}},
      {S::Playing, E::Gone, true, false, {S::Closing, A::Close}},
      {S::Parked, E::Gone, false, false, {S::Closing, A::Close}},
      // A stream that keeps starving is opened again with a larger buffer.
      {S::Playing, E::Starved, true, false, {S::Closing, A::Close}},
      {S::Parked, E::Starved, false, false, {S::Parked, A::None}},
      {S::Closing, E::Closed, false, false, {S::Closed, A::None}},
      {S::Closing, E::Closed, true, false, {S::Opening, A::Open}},
      {S::Closing, E::Want, true, false, {S::Closing, A::None}},
      // The end of the run.
      {S::Playing, E::Exit, false, true, {S::Closing, A::Close}},
      {S::Parked, E::Exit, false, true, {S::Parked, A::Quit}},
      {S::Closing, E::Closed, true, true, {S::Closed, A::Quit}},
      {S::Closed, E::Exit, false, true, {S::Closed, A::Quit}},
      {S::Failed, E::Want, true, false, {S::Failed, A::None}},
      {S::Failed, E::Exit, false, true, {S::Failed, A::Quit}},
      // Nothing else moves it: a stall the device comes back from is no event at all.
      {S::Closed, E::Quiet, false, false, {S::Closed, A::None}},
      {S::Parked, E::Quiet, false, false, {S::Parked, A::None}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(nextDeviceStep(row.state, row.event, row.wanted, row.exiting), row.step)
        << "state " << static_cast<int>(row.state) << ", event " << static_cast<int>(row.event);
  }
}

}  // namespace

// A failed open is tried again for a sound scheduled since, a second after the failure ended at
// the soonest: keys typed four times a second against a server that is down cost one open a
// second, not four.
TEST(DeviceLifeTest, AFailedOpenIsTriedAgainAtMostOnceARetryInterval) {
  constexpr std::int64_t Second = 1'000'000'000;
  struct Case {
    std::int64_t now;
    std::int64_t failedAt;
    bool scheduledSince;
    bool mayOpen;
  };
  const Case cases[] = {
      {5 * Second, NoFailure, false, true},       // nothing failed
      {5 * Second, 4 * Second, true, true},       // a second after the failure, a sound since
      {5 * Second, 4 * Second, false, false},     // no sound since
      {5 * Second - 1, 4 * Second, true, false},  // a key a moment before the second is up
      {4 * Second + Second / 4, 4 * Second, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayOpenAgain(c.now, c.failedAt, c.scheduledSince, Second), c.mayOpen)
        << c.now << " " << c.failedAt << " " << c.scheduledSince;
  }
}

// Whether the end of the run waits for its music: only for a device that plays, or one that may
// still come in time for it.
TEST(DeviceLifeTest, TheEndWaitsOnlyForADeviceThatMayBeHeard) {
  struct Case {
    HearingState hearing;
    bool heard;
  };
  constexpr std::int64_t Hold = 2'000'000'000;
  const auto at = [](S state, bool failed, std::int64_t openingFor, bool left, bool nothing) {
    HearingState h;
    h.state = state;
    h.failedSinceOpen = failed;
    h.openingForNs = openingFor;
    h.lateOpenHoldNs = Hold;
    h.soundLeft = left;
    h.playsNothing = nothing;
    return h;
  };
  const Case cases[] = {
      {at(S::Playing, false, 0, true, false), true},
      {at(S::Parked, false, 0, false, false), true},
      {at(S::Playing, false, 0, true, true), false},         // a driver that plays nowhere
      {at(S::Opening, false, Hold / 2, true, false), true},  // a first open may still come
      {at(S::Opening, false, Hold, true, false), false},     // too late for the sound it opened for
      {at(S::Opening, true, 0, true, false), false},         // a retry after a failure
      {at(S::Closed, false, 0, true, false), true},          // about to open
      {at(S::Closed, true, 0, true, false), false},          // the last open failed
      {at(S::Closing, false, 0, false, false), false},       // closed for good: nothing left
      {at(S::Failed, false, 0, true, false), false},
  };
  HearingState lostClosing = at(S::Closing, false, 0, true, false);
  lostClosing.lost = true;  // gone: closing it, and the next open, are no sign of a device
  HearingState lostOpening = at(S::Opening, false, 0, true, false);
  lostOpening.lost = true;
  HearingState backAgain = at(S::Playing, false, 0, true, false);
  backAgain.lost = true;  // opened again but not yet marked back: it plays
  EXPECT_FALSE(deviceHeard(lostClosing));
  EXPECT_FALSE(deviceHeard(lostOpening));
  EXPECT_TRUE(deviceHeard(backAgain));
  for (const Case& c : cases) {
    EXPECT_EQ(deviceHeard(c.hearing), c.heard)
        << static_cast<int>(c.hearing.state) << " failed " << c.hearing.failedSinceOpen
        << " opening " << c.hearing.openingForNs << " left " << c.hearing.soundLeft;
  }
}

// A stream that stops calling back is taken as gone only past a stall a server comes back from.
TEST(DeviceLifeTest, AnEndThatDropsTheMusicStillPlaysOutWhatTheClockHadPassed) {
  constexpr std::int64_t Ms = 1'000'000;
  constexpr std::int64_t Tail = 250 * Ms;
  struct Row {
    const char* what;
    std::int64_t wantedUntil;
    bool aborted;
    std::int64_t endedAt;
    std::int64_t playOutUntil;
  };
  const Row rows[] = {
      {"a normal end plays the music out", 30'000 * Ms, false, 21'000 * Ms, 30'000 * Ms},
      {"dropped: only what was to come", 30'000 * Ms, true, 21'000 * Ms, 21'000 * Ms + Tail},
      // The buzz over by the clock, a late stream still 0.9 s behind it: its end is owed.
      {"dropped after the music", 20'950 * Ms, true, 21'800 * Ms, 20'950 * Ms + Tail},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(playOutUntilNs(row.wantedUntil, row.aborted, row.endedAt, Tail), row.playOutUntil)
        << row.what;
  }
}

TEST(DeviceLifeTest, AStreamSilentPastTheBoundIsGone) {
  constexpr std::int64_t Bound = 3'000'000'000;
  EXPECT_FALSE(streamGone(10'000'000'000, 9'990'000'000, Bound));  // called back 10 ms ago
  EXPECT_FALSE(streamGone(10'000'000'000, 8'000'000'000, Bound));  // a 2 s stall
  EXPECT_TRUE(streamGone(10'000'000'000, 7'000'000'000, Bound));
}
