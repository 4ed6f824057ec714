#include "sound/game_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t Ms = 1'000'000;

// Game time against the monotonic clock through stops of our own (Ctrl+Z) and from outside.
TEST(GameClockTest, OwnStopsCountForNothingAndTimeNeverJumps) {
  GameClock clock(1000 * Ms);
  EXPECT_EQ(clock.at(1500 * Ms), 500 * Ms);
  clock.freeze(1500 * Ms);
  EXPECT_EQ(clock.at(1500 * Ms), 500 * Ms);
  EXPECT_EQ(clock.at(3500 * Ms), 500 * Ms);  // stands still while stopped
  // A SIGCONT that comes before the game's thread runs on changes nothing: the stop is ours.
  clock.continuedAt(3400 * Ms);
  clock.thaw(3500 * Ms);
  EXPECT_EQ(clock.at(3500 * Ms), 500 * Ms);
  EXPECT_EQ(clock.at(3600 * Ms), 600 * Ms);
  EXPECT_EQ(clock.stoppedNs(), 2000 * Ms);
  // A second stop adds to the first; a thaw without a freeze does nothing.
  clock.freeze(4000 * Ms);
  clock.thaw(4050 * Ms);
  clock.thaw(9000 * Ms);
  EXPECT_EQ(clock.at(4050 * Ms), 1000 * Ms);
}

TEST(GameClockTest, AStopFromOutsideCountsFromTheLastMomentTheProgramRan) {
  GameClock clock(0);
  clock.markAlive(700 * Ms);
  clock.markAlive(650 * Ms);  // an older mark changes nothing
  clock.continuedAt(2700 * Ms);
  EXPECT_EQ(clock.stoppedNs(), 2000 * Ms);
  EXPECT_EQ(clock.at(2700 * Ms), 700 * Ms);
  // A mere descheduling is no stop: without SIGCONT time goes on.
  EXPECT_EQ(clock.at(2900 * Ms), 900 * Ms);
}

}  // namespace
