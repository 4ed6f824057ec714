#include "audio/running_dry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Span = 500 * Ms;

// When the falls came, and how many of them came a moment after the one before. Two falls 373 ms
// apart are one close pair wherever a status check fell between them.
TEST(RunningDry, TwoFallsWithinTheSpanAreClose) {
  const struct {
    const char* what;
    std::vector<std::int64_t> fallsMs;
    int close;
  } cases[] = {
      {"none", {}, 0},
      {"a stall falls behind once", {1440}, 0},
      {"a far server's first buffers", {1440, 1813}, 1},
      {"exactly the span apart", {1000, 1500}, 1},
      {"just past it", {1000, 1501}, 0},
      {"stalls a second apart", {1000, 2000, 3000}, 0},
      {"a stream that keeps running dry", {1000, 1300, 1600, 1900}, 3},
  };
  for (const auto& c : cases) {
    FallsSeen falls;
    for (const std::int64_t at : c.fallsMs) fellBehindAt(falls, at * Ms, Span);
    EXPECT_EQ(falls.closeFalls, c.close) << c.what;
  }
}

}  // namespace
