#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "errors/program_error.h"
#include "quiz/game_score.h"
#include "quiz/quiz_flow.h"
#include "quiz/tune_strings.h"
#include "tests/quiz/game_fixture.h"
#include "tests/support/bank_record.h"
#include "tests/tune/recording_tone_sink.h"
#include "tune/tune_player.h"

namespace {

constexpr TextAttribute Cyan{15, 3, false};
constexpr TextAttribute Correct{14, 4, false};
constexpr TextAttribute Wrong{15, 0, false};
constexpr TextAttribute Summary{15, 2, false};

// One expected screen row: the characters written on it in `ink`, the rest
// of the row blank in `fill`, the colours the row had when it scrolled in.
struct Row {
  std::string text;
  TextAttribute ink;
  TextAttribute fill;
};

Row blank(TextAttribute fill) { return {"", fill, fill}; }

std::string questionLine(const QuestionRecord& r, std::string_view typed) {
  return std::string(r.question) + "? " + std::string(typed);
}

// A three-question game: the first answered right, the second wrong, the
// last right; then "n".
class ThreeQuestionGame : public testing::Test, protected GameFixture {
 protected:
  void SetUp() override {
    first = &bankRecord(replay.draw());
    firstReward = replay.rewardChoice();
    second = &bankRecord(replay.draw());
    third = &bankRecord(replay.draw());
    replay.rewardChoice();
    for (const QuestionRecord* r : {first, second, third}) {
      ASSERT_LE(r->question.size() + 2 + r->answer.size(), 80u)
          << "pick a seed with short questions";
    }
    terminal.pushLine("3");
    terminal.pushLine(first->answer);
    terminal.pushLine("wrong answer");
    terminal.pushLine(third->answer);
    terminal.pushLine("n");
    runQuiz(services);
  }

  DrawReplay replay;
  const QuestionRecord* first = nullptr;
  const QuestionRecord* second = nullptr;
  const QuestionRecord* third = nullptr;
  int firstReward = 0;
};

TEST_F(ThreeQuestionGame, LeavesTheWholeScreenInTheVerdictsColours) {
  const std::string countPrompt =
      "There are  250  questions available. How many do you want to be asked? 3";
  const std::vector<Row> transcript{
      {countPrompt, Cyan, Cyan},
      blank(Cyan),
      blank(Cyan),
      {"Question # 1 ", Cyan, Cyan},
      blank(Cyan),
      {questionLine(*first, first->answer), Cyan, Cyan},
      {"CORRECT ANSWER! Excellent. It's in " + std::string(first->reference), Correct, Cyan},
      blank(Correct),
      {"Question # 2 ", Correct, Correct},
      blank(Correct),
      {questionLine(*second, "wrong answer"), Correct, Correct},
      {"Sorry! This answer is not correct.", Wrong, Correct},
      {"The correct answer is " + std::string(second->answer) + ". Look up " +
           std::string(second->reference),
       Wrong, Wrong},
      blank(Wrong),
      {"Question # 3 ", Wrong, Wrong},
      blank(Wrong),
      {questionLine(*third, third->answer), Wrong, Wrong},
      {"CORRECT ANSWER! Excellent. It's in " + std::string(third->reference), Correct, Wrong},
      blank(Correct),
      {"You answered  2 questions correctly, out of  3  asked.", Summary, Correct},
      {"This means you answered  67 % of the questions correctly.", Summary, Summary},
      {"Do you know there is a shortage of religious school teachers?", Summary, Summary},
      blank(Summary),
      blank(Summary),
      blank(Summary),
      {"Would you like to play again (y/n)? n", Summary, Summary},
      blank(Summary),
  };
  // The last 24 rows of the transcript fill the text window.
  const Screen& screen = terminal.shown();
  for (int row = 1; row <= WindowRows; ++row) {
    const Row& want =
        transcript[transcript.size() - WindowRows + static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(trimmedRowText(screen, row), want.text.substr(0, want.text.find_last_not_of(' ') + 1))
        << "row " << row;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const bool written = static_cast<std::size_t>(column) <= want.text.size();
      ASSERT_EQ(attributeAt(screen, row, column), written ? want.ink : want.fill)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(trimmedRowText(screen, 25), "");
  EXPECT_TRUE(rowHasAttribute(screen, 25, Cyan));
  EXPECT_EQ(screen.cursorRow, 24);
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_FALSE(screen.cursorVisible);
}

// The periods that sound, in order, ignoring rests and gaps.
std::vector<std::uint16_t> soundingPeriods(const std::vector<ToneEvent>& events) {
  std::vector<std::uint16_t> periods;
  for (const ToneEvent& e : events) {
    if (e.period > SilencePeriod) periods.push_back(e.period);
  }
  return periods;
}

TEST_F(ThreeQuestionGame, PlaysOpeningRewardBuzzAndClosingInOrder) {
  tones.shutdown();
  RecordingToneSink expected;
  TuneState settings;
  playTune(settings, expected, OpeningTuneFirstPart);
  playTune(settings, expected, OpeningTuneSecondPart);
  playTune(settings, expected, RewardTunes[static_cast<std::size_t>(firstReward)]);
  expected.enqueue({5965, 640, 0});           // the buzz, right behind the reward tune
  playTune(settings, expected, ClosingTune);  // no tune for the last question

  std::vector<ToneEvent> played;
  for (const ScheduledTone& tone : heard.tones) played.push_back(tone.event);
  EXPECT_EQ(soundingPeriods(played), soundingPeriods(expected.events));
  EXPECT_FALSE(tones.driverState().running);
}

TEST_F(ThreeQuestionGame, CountPromptWaitsForTheSixteenthNoteOfTheOpening) {
  RecordingToneSink opening;
  TuneState settings;
  playTune(settings, opening, OpeningTuneFirstPart);
  // The driver takes its first event on tick 1; the 17th is taken when the
  // first 16 have played, and only then does the second part fit the queue.
  const std::uint64_t seventeenthTaken =
      1 + std::accumulate(opening.events.begin(), opening.events.begin() + 16, std::uint64_t{0},
                          [](std::uint64_t sum, const ToneEvent& e) {
                            return sum + e.soundTicks + e.gapTicks;
                          });
  ASSERT_TRUE(terminal.countPromptTick.has_value());
  EXPECT_EQ(*terminal.countPromptTick, seventeenthTaken);
  EXPECT_NEAR(static_cast<double>(seventeenthTaken) * 2048 / 1193182, 5.2, 0.1);
}

class QuizRun : public testing::Test, protected GameFixture {};

// The tick on which the count prompt appears: once the opening's first 16 notes have played.
std::uint64_t countPromptTickOfTheOpening() {
  RecordingToneSink opening;
  TuneState settings;
  playTune(settings, opening, OpeningTuneFirstPart);
  return 1 + std::accumulate(opening.events.begin(), opening.events.begin() + 16, std::uint64_t{0},
                             [](std::uint64_t sum, const ToneEvent& e) {
                               return sum + e.soundTicks + e.gapTicks;
                             });
}

// With a count given beforehand (--count), the first game asks that many questions without the
// prompt: the title and the opening as ever, the first question where the prompt would stand,
// once the opening's first 16 notes have played; the next game asks its count as usual.
TEST_F(QuizRun, AGivenCountStartsTheFirstGameWithoutThePrompt) {
  services.firstGameCount = 2;
  DrawReplay replay;
  const QuestionRecord& first = bankRecord(replay.draw());
  terminal.pushLine(first.answer);
  terminal.pushLine("");
  terminal.pushLine("y");
  terminal.pushLine("1");
  terminal.pushLine("");
  terminal.pushLine("n");
  runQuiz(services);

  ASSERT_TRUE(terminal.firstInputScreen.has_value());
  const Screen& asking = *terminal.firstInputScreen;
  const std::vector<std::string> rows = screenRows(asking);
  // The title's rows from the first on, as the prompt's game shows them until its prompt.
  for (const std::string& row : rows) EXPECT_EQ(row.rfind("There are", 0), std::string::npos);
  // The rows of the prompt's game at its first question, the prompt's own row left blank: the
  // title's last rows, the blank row after it, the prompt's, the two its answer leaves, the header.
  const std::vector<std::string> bottom{"   Talverin is made and owned by The Talverin Players.",
                                        "",
                                        "",
                                        "",
                                        "Question # 1",
                                        "",
                                        std::string(first.question) + "?"};
  ASSERT_EQ(asking.cursorRow, WindowRows);
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    const int row = WindowRows - static_cast<int>(bottom.size() - 1 - i);
    EXPECT_EQ(trimmedRowText(asking, row), bottom[i]) << "row " << row;
  }
  EXPECT_TRUE(rowHasAttribute(asking, WindowRows, Cyan));
  ASSERT_TRUE(terminal.firstInputTick.has_value());
  EXPECT_EQ(*terminal.firstInputTick, countPromptTickOfTheOpening());

  ASSERT_EQ(services.scores.size(), 2u);
  EXPECT_EQ(scoreLines(services.scores),
            "Game 1: 1 of 2 right (50 %)\nGame 2: 0 of 1 right (0 %)\n");
  const std::vector<std::string> last = screenRows(terminal.shown());
  EXPECT_NE(std::find(last.begin(), last.end(),
                      "There are  248  questions available. How many do you want to be asked? 1"),
            last.end());
  EXPECT_EQ(terminal.pendingKeys(), 0u);
}

// Every question of the bank can be given: the run asks them all, and the next game starts afresh.
TEST_F(QuizRun, AGivenCountOfTheWholeBankAsksEveryQuestion) {
  services.firstGameCount = QuestionBankSize;
  for (int q = 0; q < QuestionBankSize; ++q) terminal.pushLine("");
  terminal.pushLine("y");
  terminal.pushLine("1");
  terminal.pushLine("");
  terminal.pushLine("n");
  runQuiz(services);
  EXPECT_EQ(std::count(marks.mark.begin(), marks.mark.end(), 1), 1);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  EXPECT_EQ(scoreLines(services.scores),
            "Game 1: 0 of 250 right (0 %)\nGame 2: 0 of 1 right (0 %)\n");
  const std::vector<std::string> rows = screenRows(terminal.shown());
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "There are  250  questions available. How many do you want to be asked? 1"),
            rows.end());
}

TEST_F(QuizRun, AnotherGameOnCapitalYAsksOnlyNewRecordsInSummaryColours) {
  DrawReplay replay;
  std::vector<int> records;
  terminal.pushLine("2");
  for (int game = 0; game < 2; ++game) {
    for (int q = 0; q < 2; ++q) {
      records.push_back(replay.draw());
      terminal.pushLine("");
    }
    terminal.pushLine(game == 0 ? "Y" : "no");
    if (game == 0) terminal.pushLine("2");
  }
  runQuiz(services);
  EXPECT_EQ(std::count(marks.mark.begin(), marks.mark.end(), 1), 4);
  for (int r : records) EXPECT_EQ(marks.mark[static_cast<std::size_t>(r)], 1);
  // The second game's count prompt and first header stand in the summary colours.
  const Screen& screen = terminal.shown();
  int prompts = 0;
  for (int row = 1; row <= WindowRows; ++row) {
    if (trimmedRowText(screen, row) ==
        "There are  248  questions available. How many do you want to be asked? 2") {
      ++prompts;
      EXPECT_EQ(attributeAt(screen, row, 1), Summary);
      EXPECT_EQ(trimmedRowText(screen, row + 3), "Question # 1");
      EXPECT_EQ(attributeAt(screen, row + 3, 1), Summary);
    }
  }
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
}

TEST_F(QuizRun, RefusedCountsBringThePromptBackOnTheNextRow) {
  const std::vector<std::string> refused{"0", "", "abc", "-1", "2.5", "251", "1E39", "&HFFFF"};
  for (const std::string& line : refused) terminal.pushLine(line);
  terminal.pushLine("1");
  terminal.pushLine("");
  terminal.pushLine("n");
  runQuiz(services);
  // Scroll back through the transcript: every refused count stands on its own
  // prompt row, and the game then asked exactly one question.
  const Screen& screen = terminal.shown();
  std::vector<std::string> rows = screenRows(screen);
  const std::string prompt =
      "There are  250  questions available. How many do you want to be asked? ";
  int firstPrompt = 0;
  while (firstPrompt < WindowRows &&
         rows[static_cast<std::size_t>(firstPrompt)].rfind(prompt, 0) != 0)
    ++firstPrompt;
  ASSERT_LT(firstPrompt, WindowRows) << "the prompts scrolled away";
  EXPECT_EQ(std::count(marks.mark.begin(), marks.mark.end(), 1), 1);
  for (const std::string& row : rows) EXPECT_EQ(row.find("Error"), std::string::npos) << row;
  EXPECT_EQ(terminal.pendingKeys(), 0u);
}

// After a game of 2 the prompt offers the 248 records left, and every count
// it offers is asked: 249 is refused, 248 is played to the end.
TEST_F(QuizRun, TheCountPromptStatesTheRecordsStillUnasked) {
  terminal.pushLine("2");
  terminal.pushLine("");
  terminal.pushLine("");
  terminal.pushLine("y");
  terminal.pushLine("249");
  terminal.pushLine("248");
  for (int q = 0; q < QuestionBankSize - 2; ++q) terminal.pushLine("");
  terminal.pushLine("n");
  runQuiz(services);
  EXPECT_EQ(unaskedCount(marks), 0);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  const std::vector<std::string> rows = screenRows(terminal.shown());
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "You answered  0 questions correctly, out of  248  asked."),
            rows.end());
}

TEST_F(QuizRun, AFullRunClearsTheMarksSoTheNextGameCanStart) {
  terminal.pushLine("250");
  for (int q = 0; q < QuestionBankSize; ++q) terminal.pushLine("");
  terminal.pushLine("y");
  terminal.pushLine("1");
  terminal.pushLine("");
  terminal.pushLine("n");
  runQuiz(services);
  EXPECT_EQ(std::count(marks.mark.begin(), marks.mark.end(), 1), 1);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  const std::vector<std::string> rows = screenRows(terminal.shown());
  // The marks are cleared as the next game starts: its prompt offers all 250 again.
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "There are  250  questions available. How many do you want to be asked? 1"),
            rows.end());
  EXPECT_NE(
      std::find(rows.begin(), rows.end(), "You answered  0 questions correctly, out of  1  asked."),
      rows.end());
}

TEST_F(QuizRun, OneQuestionGameJudgesAndPlaysNoRewardTune) {
  DrawReplay replay;
  const QuestionRecord& only = bankRecord(replay.draw());
  terminal.pushLine("1");
  terminal.pushLine(std::string("   ") + std::string(only.answer));  // leading spaces are dropped
  terminal.pushLine("n");
  runQuiz(services);
  tones.shutdown();
  RecordingToneSink expected;
  TuneState settings;
  playTune(settings, expected, OpeningTuneFirstPart);
  playTune(settings, expected, OpeningTuneSecondPart);
  playTune(settings, expected, ClosingTune);
  std::vector<ToneEvent> played;
  for (const ScheduledTone& tone : heard.tones) played.push_back(tone.event);
  EXPECT_EQ(soundingPeriods(played), soundingPeriods(expected.events));
  const std::vector<std::string> rows = screenRows(terminal.shown());
  EXPECT_NE(
      std::find(rows.begin(), rows.end(), "You answered  1 questions correctly, out of  1  asked."),
      rows.end());
}

// A time of day whose first draw is record 1, "Abihu".
double secondsWhoseFirstDrawIsRecordOne() {
  for (int second = 0; second < 86400; ++second) {
    RandomSource random{seedFromTimeOfDay(second)};
    if (recordNumberFor(nextRandom(random)) == 1) return second;
  }
  return -1;
}

// Exactly, letter case and trailing spaces count; forgiving, neither does.
TEST(Judging, ComparesTheTypedTextExactlyUnlessForgiving) {
  const double seconds = secondsWhoseFirstDrawIsRecordOne();
  ASSERT_GE(seconds, 0);
  struct Case {
    std::string typed;
    bool exactly;
    bool forgiving;
  };
  const Case cases[] = {
      {"Abihu", true, true},         {"abihu", false, true},       {"Abihu ", false, true},
      {"   Abihu", true, true},      {"  ABIHU  ", false, true},   {"Abihu, Nadab", true, true},
      {"\"Abihu\" too", true, true}, {"\" abihu \"", false, true}, {"Abih", false, false},
      {"A bihu", false, false},      {"", false, false},           {"Abihu.", false, false},
  };
  for (const bool forgiving : {false, true}) {
    for (const Case& c : cases) {
      GameFixture game;
      game.services.secondsSinceMidnight = seconds;
      game.services.forgiving = forgiving;
      game.terminal.pushLine("1");
      game.terminal.pushLine(c.typed);
      game.terminal.pushLine("n");
      runQuiz(game.services);
      const std::vector<std::string> rows = screenRows(game.terminal.shown());
      const bool judgedCorrect =
          std::find(rows.begin(), rows.end(), "CORRECT ANSWER! Excellent. It's in Lev. 10:1-2") !=
          rows.end();
      EXPECT_EQ(judgedCorrect, forgiving ? c.forgiving : c.exactly)
          << "typed \"" << c.typed << "\"" << (forgiving ? ", forgiving" : "");
      ASSERT_EQ(game.services.scores.size(), 1u);
      EXPECT_EQ(game.services.scores[0].correct, judgedCorrect ? 1 : 0);
    }
  }
}

// The scores stay with the run, the game cut short by a break included, so
// that they can be shown once the terminal is given back.
TEST_F(QuizRun, KeepsEachGamesScoreUpToTheBreak) {
  DrawReplay replay;
  const QuestionRecord& first = bankRecord(replay.draw());
  replay.rewardChoice();
  replay.draw();
  replay.draw();
  const QuestionRecord& fourth = bankRecord(replay.draw());
  terminal.pushLine("2");
  terminal.pushLine(first.answer);
  terminal.pushLine("wrong");
  terminal.pushLine("y");
  terminal.pushLine("3");
  terminal.pushLine("wrong");
  terminal.pushLine(fourth.answer);
  terminal.pushBreak();
  EXPECT_THROW(runQuiz(services), BreakRequest);
  ASSERT_EQ(services.scores.size(), 2u);
  EXPECT_EQ(scoreLines(services.scores),
            "Game 1: 1 of 2 right (50 %)\nGame 2: 1 of 2 right (50 %), ended early\n");
}

}  // namespace
