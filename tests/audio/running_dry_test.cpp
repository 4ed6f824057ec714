#include "audio/running_dry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t Ms = 1'000'000;
const std::int64_t Span = std::chrono::nanoseconds(RunningDryWithin).count();

// When the falls came, and how many of them came within the span of the one before, wherever
// the status checks fell between them.
TEST(RunningDry, TwoFallsWithinTheSpanAreClose) {
  const struct {
    const char* what;
    std::vector<std::int64_t> fallsMs;
    int close;
  } cases[] = {
      {"none", {}, 0},
      {"a stall falls behind once", {1440}, 0},
      {"a far server's first buffers", {1440, 1813}, 1},
      {"a far server on a loaded machine", {8136, 11431, 16003, 21999}, 2},
      {"exactly the span apart", {1000, 6000}, 1},
      {"just past it", {1000, 6001}, 0},
      {"stalls far apart", {1000, 8000, 15000}, 0},
      {"a stream that keeps running dry", {1000, 1300, 1600, 1900}, 3},
  };
  for (const auto& c : cases) {
    FallsSeen falls;
    for (const std::int64_t at : c.fallsMs) fellBehindAt(falls, at * Ms, Span);
    EXPECT_EQ(falls.closeFalls, c.close) << c.what;
  }
}

}  // namespace
