#include "audio/tick_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t Second = 1000000000;

TEST(TickTimelineTest, TicksSamplesAndNanosecondsRoundTowardsMinusInfinity) {
  struct Case {
    std::int64_t tick;
    std::uint32_t rate;
    std::int64_t samples, nanoseconds;
  };
  const Case cases[] = {
      {0, 48000, 0, 0},
      {1, 44100, 75, 1716418},  // 75.69 samples
      {1, 48000, 82, 1716418},  // 82.39
      {1, 96000, 164, 1716418},
      {-1, 44100, -76, -1716419},  // before the origin: the sample the moment lies in
      {-1, 48000, -83, -1716419},
      {1193182, 48000, 2048 * 48000, 2048 * Second},  // exactly 2048 s
      {std::int64_t{1} << 40, 96000, 181'173'351'687'993, 1'887'222'413'416'601'993},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tickSamples(c.tick, c.rate), c.samples) << c.tick << " at " << c.rate;
    EXPECT_EQ(tickNanoseconds(c.tick), c.nanoseconds) << c.tick;
  }
  EXPECT_EQ(samplesIn(Second, 44100), 44100);
  EXPECT_EQ(samplesIn(-1, 48000), -1);
  EXPECT_EQ(samplesNanoseconds(1, 48000), 20833);
  EXPECT_EQ(samplesNanoseconds(-1, 48000), -20834);
  EXPECT_EQ(samplesNanoseconds(96000, 96000), Second);
}

// The two hand-overs. A run that began before the device's first sample has its origin at a
// negative sample; one that began after the device's last callback has its origin after the
// anchor. Neither may wrap around, at any rate.
TEST(TickTimelineTest, HandOversMapOriginsBothWaysWithoutWrapping) {
  struct Case {
    const char* what;
    std::uint32_t rate;
    StreamAnchor anchor;
    std::int64_t wallOrigin, streamOrigin;
  };
  const Case cases[] = {
      // The device opened 2 s after the title and called back first at its sample 0.
      {"late open 48k", 48000, {12 * Second, 0}, 10 * Second, -96000},
      {"late open 44.1k", 44100, {12 * Second, 0}, 10 * Second, -88200},
      {"late open 96k", 96000, {12 * Second, 500}, 10 * Second, -192000 + 500},
      // The run began 0.5 s after the last callback, at the next sample to render: its origin
      // lies after the anchor, and so does its wall time.
      {"run after last callback 48k",
       48000,
       {10 * Second, 4800},
       10 * Second + Second / 2,
       4800 + 24000},
      {"run after last callback 44.1k",
       44100,
       {10 * Second, 4410},
       10 * Second + Second / 2,
       4410 + 22050},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(streamOriginOf(c.wallOrigin, c.anchor, c.rate), c.streamOrigin) << c.what;
    EXPECT_EQ(wallOriginOf(c.streamOrigin, c.anchor, c.rate), c.wallOrigin) << c.what;
  }
}

}  // namespace
