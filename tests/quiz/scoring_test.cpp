#include <gtest/gtest.h>

#include <limits>

#include "quiz/game_score.h"
#include "quiz/quiz_flow.h"

namespace {

struct ScoreCase {
  int correct;
  int requested;
  int percentage;
  std::string_view rating;
};

constexpr std::string_view Back = "It's back to religious school for you!";
constexpr std::string_view Dusty = "Let's get that dusty Bible off the shelf!";
constexpr std::string_view Shortage =
    "Do you know there is a shortage of religious school teachers?";
constexpr std::string_view Clergy = "Have you considered a career in the clergy?";

TEST(Scoring, PercentageRoundsHalfUpAndPicksRating) {
  const ScoreCase cases[] = {
      {1, 8, 13, Back},     {21, 40, 53, Shortage}, {1, 3, 33, Dusty},       {2, 3, 67, Shortage},
      {0, 5, 0, Back},      {3, 4, 75, Clergy},     {37, 50, 74, Shortage},  {1, 4, 25, Dusty},
      {1, 2, 50, Shortage}, {5, 5, 100, Clergy},    {250, 250, 100, Clergy}, {6, 25, 24, Back},
  };
  for (const ScoreCase& c : cases) {
    const int p = percentageCorrect(c.correct, c.requested);
    EXPECT_EQ(p, c.percentage) << c.correct << " of " << c.requested;
    EXPECT_EQ(ratingFor(p), c.rating) << c.correct << " of " << c.requested;
  }
}

TEST(Scoring, OnlyWholeCountsWithinTheUnaskedRecordsAreAccepted) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(isAcceptableCount(1, 250));
  EXPECT_TRUE(isAcceptableCount(250, 250));
  EXPECT_TRUE(isAcceptableCount(10, 10));
  for (float refused : {0.0f, -1.0f, 2.5f, 0.5f, 251.0f, 1e30f, inf, -inf}) {
    EXPECT_FALSE(isAcceptableCount(refused, 250)) << refused;
  }
  EXPECT_FALSE(isAcceptableCount(11, 10));
}

// A game's counters as the score line reads them: asked for, answered, right.
GameCounters played(float requested, float answered, float correct) {
  return {.requested = requested, .asked = answered, .answered = answered, .correct = correct};
}

TEST(Scoring, ScoreLinesNameEachGameThatAnsweredAQuestion) {
  EXPECT_EQ(scoreLine(1, played(5, 5, 3)), "Game 1: 3 of 5 right (60 %)");
  EXPECT_EQ(scoreLine(2, played(8, 8, 1)), "Game 2: 1 of 8 right (13 %)");
  // Cut short: the percentage of the questions answered.
  EXPECT_EQ(scoreLine(2, played(5, 2, 1)), "Game 2: 1 of 2 right (50 %), ended early");
  EXPECT_EQ(scoreLines({played(5, 5, 3), played(5, 2, 1)}),
            "Game 1: 3 of 5 right (60 %)\nGame 2: 1 of 2 right (50 %), ended early\n");
  // A game left at its first question or its count prompt has nothing to say.
  EXPECT_EQ(scoreLines({played(4, 4, 4), played(3, 0, 0)}), "Game 1: 4 of 4 right (100 %)\n");
  EXPECT_EQ(scoreLines({played(3, 0, 0)}), "");
  EXPECT_EQ(scoreLines({}), "");
}

}  // namespace
