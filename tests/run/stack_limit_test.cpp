#include "run/stack_limit.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t KiB = 1024;

// A soft limit below the game's need is raised as far as the hard limit lets it; a hard limit
// below the need is refused with a word, never left to crash.
TEST(StackLimit, RaisedWherePossibleRefusedWhereNot) {
  struct Case {
    std::uint64_t soft;
    std::uint64_t hard;
    StackLimitPlan plan;
  };
  const Case cases[] = {
      {8192 * KiB, NoStackLimit, {true, 0}},            // the usual default: left alone
      {NoStackLimit, NoStackLimit, {true, 0}},          // unlimited
      {NeededStackBytes, NeededStackBytes, {true, 0}},  // just enough
      {64 * KiB, NoStackLimit, {true, WantedStackBytes}},
      {64 * KiB, 512 * KiB, {true, 512 * KiB}},
      {64 * KiB, 64 * KiB, {false, 0}},  // ulimit -s 64: soft and hard alike
      {128 * KiB, 200 * KiB, {false, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planStackLimit(c.soft, c.hard), c.plan) << c.soft << " " << c.hard;
  }
}

}  // namespace
