#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "quiz/question_bank.h"
#include "quiz/random_source.h"

namespace {

TEST(RandomSource, StatesFromZeroFollowTheGenerator) {
  RandomSource random{0};
  const std::vector<std::uint32_t> expected{0x00000001, 0x08088406, 0xDC6DAC1F,
                                            0x33DC589C, 0x45DE2B0D, 0xABF18B42};
  for (std::uint32_t state : expected) {
    nextRandom(random);
    EXPECT_EQ(random.state, state);
  }
}

struct DrawCase {
  std::uint32_t seed;
  std::vector<int> records;
};

class FirstDraws : public testing::TestWithParam<DrawCase> {};

TEST_P(FirstDraws, MatchReferenceRecords) {
  RandomSource random{GetParam().seed};
  AskedMarks marks;
  for (int record : GetParam().records) EXPECT_EQ(drawQuestion(random, marks), record);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FirstDraws,
    testing::Values(DrawCase{0, {1, 8, 216, 51, 69, 168}},
                    DrawCase{std::bit_cast<std::uint32_t>(1.0f), {61, 59, 217}},
                    DrawCase{std::bit_cast<std::uint32_t>(43200.0f), {101, 25, 122}}));

TEST(RandomSource, SeedIsTheTickCountInSecondsAsSingleBits) {
  // Noon falls between ticks: the last whole tick is 43199.9989... s, which
  // rounds to 43200 in single precision.
  EXPECT_EQ(seedFromTimeOfDay(43200.0), 0x4728C000u);
  EXPECT_EQ(seedFromTimeOfDay(0.0), 0u);
  // One second holds 18 whole ticks: 18 * 65536 / 1193180 s.
  EXPECT_EQ(seedFromTimeOfDay(1.0),
            std::bit_cast<std::uint32_t>(static_cast<float>(18 * 65536.0 / 1193180.0)));
}

TEST(Draw, FractionBoundsGiveFirstAndLastRecord) {
  EXPECT_EQ(recordNumberFor(0.0), 1);
  EXPECT_EQ(recordNumberFor(1.0 - 1.0 / 2147483648.0), 250);
}

TEST(Draw, AWholeRunAsksEveryRecordOnceThenRefusesNone) {
  RandomSource random{12345};
  AskedMarks marks;
  std::vector<int> seen(QuestionBankSize + 1, 0);
  for (int i = 0; i < QuestionBankSize; ++i) {
    EXPECT_EQ(unaskedCount(marks), QuestionBankSize - i);
    ++seen[static_cast<std::size_t>(drawQuestion(random, marks))];
  }
  EXPECT_EQ(unaskedCount(marks), 0);
  for (int record = 1; record <= QuestionBankSize; ++record)
    EXPECT_EQ(seen[static_cast<std::size_t>(record)], 1) << record;
}

TEST(Draw, RetriesUseFreshRandomNumbers) {
  // From state 0 the first draw is record 1; with record 1 already asked the
  // draw must skip to the next random number's record, 8.
  RandomSource random{0};
  AskedMarks marks;
  marks.mark[1] = 1;
  EXPECT_EQ(drawQuestion(random, marks), 8);
  EXPECT_EQ(random.state, 0x08088406u);
}

}  // namespace
