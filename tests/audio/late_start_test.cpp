#include "audio/late_start.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t ToldFrom = 1000 * Ms;

struct Row {
  const char* what;
  FirstSound first;
  std::int64_t unheard;
  bool told;
};

TEST(LateStartTest, ToldOnlyWhereTheStartOfTheMusicWasNeverHeard) {
  const std::optional<std::int64_t> none;
  const Row rows[] = {
      {"opened at once", {100 * Ms, 130 * Ms, 90 * Ms}, 0, false},
      // Slow to open, but the stream joined from the first sound (its lead-in before it).
      {"2 s late, joined from the first sound", {100 * Ms, 2100 * Ms, 90 * Ms}, 0, false},
      {"2 s late after a failed try, joined", {100 * Ms, 2100 * Ms, 95 * Ms}, 0, false},
      // Past what a late open may hold: it joined where the clock was.
      {"4 s late, joined at the clock", {100 * Ms, 4100 * Ms, 4120 * Ms}, 4020 * Ms, true},
      {"a failed try, the first tone never heard", {0, 1020 * Ms, 1010 * Ms}, 1010 * Ms, true},
      {"just short of the bound", {0, 1200 * Ms, 999 * Ms}, 999 * Ms, false},
      {"at the bound", {0, 1200 * Ms, 1000 * Ms}, 1000 * Ms, true},
      // A stream that never called back: the open's return is all there is to go by.
      {"never called back, late", {0, 1500 * Ms, none}, 1500 * Ms, true},
      {"never called back, in time", {0, 200 * Ms, none}, 200 * Ms, false},
      // No device ever: told otherwise ("sound was off"), not as a late start.
      {"never opened", {0, none, none}, 0, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(unheardStartNs(row.first), row.unheard) << row.what;
    EXPECT_EQ(lateStartTold(row.first, ToldFrom), row.told) << row.what;
  }
}

struct SilenceRow {
  const char* what;
  SoundAfterASilence sound;
  std::int64_t nowNs;
  std::int64_t unheard;
  bool told;
};

TEST(LateStartTest, ASoundAfterASilenceToldOnlyWhereSomeOfItNeverSounded) {
  const std::optional<std::int64_t> none;
  constexpr std::int64_t BuzzFrom = 10'000 * Ms;
  constexpr std::int64_t BuzzUntil = 10'500 * Ms;
  const SilenceRow rows[] = {
      {"opened at once",
       {BuzzFrom, BuzzUntil, BuzzFrom, BuzzFrom - 10 * Ms},
       20'000 * Ms,
       0,
       false},
      // Slow to open, held: the first buffer sounds its lead-in before the buzz.
      {"2 s late, played whole",
       {BuzzFrom, BuzzUntil, BuzzFrom, BuzzFrom - 10 * Ms},
       20'000 * Ms,
       0,
       false},
      // Opened at a key, ahead of the buzz: no tone yet, the buzz comes at its place later.
      {"opened ahead of the sound",
       {BuzzFrom, BuzzUntil, none, BuzzFrom + 30 * Ms},
       20'000 * Ms,
       0,
       false},
      {"a key and no sound, never called back",
       {BuzzFrom, BuzzFrom - 1 * Ms, none, none},
       20'000 * Ms,
       0,
       false},
      // Past what a late open may hold: joined where the clock was, the buzz long over.
      {"joined after the buzz",
       {BuzzFrom, BuzzUntil, BuzzFrom, 13'000 * Ms},
       20'000 * Ms,
       500 * Ms,
       true},
      {"joined in the buzz",
       {BuzzFrom, BuzzUntil, BuzzFrom, BuzzFrom + 300 * Ms},
       20'000 * Ms,
       300 * Ms,
       true},
      {"just short of the bound",
       {BuzzFrom, BuzzUntil, BuzzFrom, BuzzFrom + 99 * Ms},
       20'000 * Ms,
       99 * Ms,
       false},
      {"at the bound",
       {BuzzFrom, BuzzUntil, BuzzFrom, BuzzFrom + 100 * Ms},
       20'000 * Ms,
       100 * Ms,
       true},
      // The stream never sounded: an open that never returned, or a stream never called back.
      {"never sounded, the run over",
       {BuzzFrom, BuzzUntil, none, none},
       20'000 * Ms,
       500 * Ms,
       true},
      {"never sounded yet, the buzz begun",
       {BuzzFrom, BuzzUntil, none, none},
       BuzzFrom + 50 * Ms,
       50 * Ms,
       false},
  };
  for (const SilenceRow& row : rows) {
    EXPECT_EQ(unheardAfterASilenceNs(row.sound, row.nowNs), row.unheard) << row.what;
    EXPECT_EQ(lossAfterASilenceTold(row.sound, row.nowNs, 100 * Ms), row.told) << row.what;
  }
}

}  // namespace
