// --review in the quiz: the due records first, in their order, then new ones at random; the
// count prompt says how many due ones are left; every answer reaches the history's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "quiz/quiz_flow.h"
#include "tests/quiz/game_fixture.h"
#include "tests/support/bank_record.h"

namespace {

class ReviewRun : public testing::Test, protected GameFixture {};

TEST_F(ReviewRun, DueFirstThenNewAndTheCountPromptSaysHowManyAreDue) {
  services.review = true;
  // The numbers are deliberately not ascending: 17 must be asked before 5, which a sorted list
  // would not show.
  services.dueRecords = {17, 5};
  services.newRecords = {3, 4, 200};
  std::vector<std::tuple<int, int, bool>> answers;
  // The hook captures answers by reference, so the vector has to outlive runQuiz.
  services.answered = [&](int game, int record, bool right) {
    answers.emplace_back(game, record, right);
  };
  // The first game asks three questions: 17 answered right, 5 wrong, then a new record wrong.
  // After "y" a second game asks one more, which makes four calls of the hook.
  terminal.pushLine("3");
  terminal.pushLine(bankRecord(17).answer);
  terminal.pushLine("wrong");
  terminal.pushLine("wrong");
  terminal.pushLine("y");
  terminal.pushLine("1");
  terminal.pushLine("wrong");
  terminal.pushLine("n");
  runQuiz(services);

  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], std::make_tuple(1, 17, true));
  EXPECT_EQ(answers[1], std::make_tuple(1, 5, false));
  const std::vector<int> fresh{3, 4, 200};
  // New records are drawn at random, so the test checks membership in the list and, below, that
  // the two differ, not which ones come up.
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), std::get<1>(answers[i])), fresh.end());
  }
  EXPECT_EQ(std::get<0>(answers[3]), 2);
  EXPECT_NE(std::get<1>(answers[2]), std::get<1>(answers[3]));
  const std::vector<std::string> rows = screenRows(terminal.shown());
  // Both due records were used up in the first game, so the second game's prompt counts 0.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "0 questions are due for review."), rows.end());
}

TEST_F(ReviewRun, WithoutReviewThePromptIsUnchanged) {
  terminal.pushLine("1");
  terminal.pushLine("wrong");
  terminal.pushLine("n");
  runQuiz(services);
  const std::vector<std::string> rows = screenRows(terminal.shown());
  for (const std::string& row : rows) EXPECT_EQ(row.find("due for review"), std::string::npos);
}

}  // namespace
