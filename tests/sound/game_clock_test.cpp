#include "sound/game_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Ms = 1'000'000;

// One thing that happens to the clock, at a monotonic time in ms; a read names the game time it
// must give.
struct Step {
  enum Kind { Mark, Due, Freeze, Thaw, Continue, Read } kind;
  std::int64_t atMs;         // monotonic ms (for Due: the game ms something is due until)
  std::int64_t gameMs = -1;  // for Read: what it must give
};

struct ClockCase {
  std::string name;
  std::int64_t originMs;
  std::vector<Step> steps;
  std::uint64_t continues;  // stops the clock reports at the end
};

// Game time through stops of our own (Ctrl+Z), stops from outside while something is due and at a
// prompt where nothing is, and readers on threads that mark nothing: it never goes back.
TEST(GameClockTest, StopsOfEveryKindAndTimeNeverGoesBack) {
  using S = Step;
  const ClockCase cases[] = {
      {"our own stop counts for nothing; its SIGCONT adds nothing",
       1000,
       {{S::Read, 1500, 500},
        {S::Freeze, 1500},
        {S::Read, 3500, 500},
        {S::Continue, 3400},
        {S::Thaw, 3500},
        {S::Read, 3500, 500},
        {S::Read, 3600, 600},
        {S::Freeze, 4000},
        {S::Thaw, 4050},
        {S::Thaw, 9000},  // a thaw without a freeze does nothing
        {S::Read, 4050, 1000}},
       2},
      {"a stop from outside while sound is due counts from the last mark",
       0,
       {{S::Due, 5000},
        {S::Mark, 700},
        {S::Mark, 650},
        {S::Continue, 2700},
        {S::Read, 2700, 700},
        {S::Read, 2900, 900}},
       1},
      {"a stop from outside at a prompt, nothing due, counts for nothing",
       0,
       {{S::Due, 1000},
        {S::Mark, 1000},
        {S::Read, 31000, 31000},
        {S::Continue, 33000},
        {S::Read, 33000, 33000},
        {S::Read, 34000, 34000}},
       1},
      {"a time read after a stop ended and before it was counted stands; time waits for it",
       0,
       {{S::Due, 10000},
        {S::Mark, 700},
        {S::Read, 900, 900},
        {S::Continue, 2700},
        {S::Read, 2700, 900},
        {S::Read, 2800, 900},
        {S::Read, 3000, 1000}},
       1},
      {"twenty short stops from outside, each counted from its own last mark", 0,
       [] {
         std::vector<Step> steps{{S::Due, 100000}};
         for (int k = 0; k < 20; ++k) {
           steps.push_back({S::Mark, 1000 + k * 100});
           steps.push_back({S::Continue, 1000 + k * 100 + 50});
         }
         steps.push_back({S::Read, 3950, 2950});
         return steps;
       }(),
       20},
  };
  for (const ClockCase& c : cases) {
    GameClock clock(c.originMs * Ms);
    for (const Step& step : c.steps) {
      const std::int64_t at = step.atMs * Ms;
      switch (step.kind) {
        case S::Mark:
          clock.markAlive(at);
          break;
        case S::Due:
          clock.dueUntil(at);
          break;
        case S::Freeze:
          clock.freeze(at);
          break;
        case S::Thaw:
          clock.thaw(at);
          break;
        case S::Continue:
          clock.continuedAt(at);
          break;
        case S::Read:
          EXPECT_EQ(clock.readAt(at), step.gameMs * Ms) << c.name << ", read at " << step.atMs;
          break;
      }
    }
    EXPECT_EQ(clock.continues(), c.continues) << c.name;
  }
}

// Game time stands from a freeze to its thaw, and a clock that runs again has counted the thaw.
TEST(GameClockTest, TimeStandsFromAFreezeToItsThaw) {
  GameClock clock(0);
  EXPECT_FALSE(clock.standing());
  clock.freeze(1000 * Ms);
  EXPECT_TRUE(clock.standing());
  EXPECT_EQ(clock.continues(), 0u);
  clock.thaw(2500 * Ms);
  EXPECT_FALSE(clock.standing());
  EXPECT_EQ(clock.continues(), 1u);
  clock.continuedAt(3000 * Ms);  // a stop from outside never makes time stand
  EXPECT_FALSE(clock.standing());
}

}  // namespace
