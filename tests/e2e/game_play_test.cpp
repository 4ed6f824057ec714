#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/game_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::pair<int, int> Cyan{15, 3};
const std::pair<int, int> Correct{14, 4};
const std::pair<int, int> Wrong{15, 0};
const std::pair<int, int> Summary{15, 2};

// Waits until the line input shows the cursor after `text` on the last row.
::testing::AssertionResult waitForPrompt(VtSession& game, std::string_view text,
                                         VtSession::Duration timeout = DefaultTimeout) {
  return game.waitFor(
      [text](const VtSession& s) {
        return s.cursor().visible && s.rowTrimmed(24) == text && s.cursor().row == 24;
      },
      timeout, "prompt \"" + std::string(text) + "\" on row 24 with the cursor shown");
}

::testing::AssertionResult waitForCountPrompt(VtSession& game) {
  return waitForPrompt(game, CountPrompt.substr(0, CountPrompt.size() - 1));
}

// Waits until the question the replay draws next is asked and the cursor waits after it.
const QuestionRecord& waitForNextQuestion(VtSession& game, GameReplay& replay) {
  const QuestionRecord& record = replay.nextQuestion();
  EXPECT_TRUE(game.waitForText(std::string(record.question) + "? "));
  EXPECT_TRUE(game.waitForCursorVisible());
  return record;
}

TEST(GamePlay, TitleScreenThenCountPromptInCyan) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  EXPECT_EQ(game.rowTrimmed(1), "                    T A L V E R I N");
  EXPECT_EQ(game.rowTrimmed(2), "                    ---------------");
  EXPECT_EQ(game.rowTrimmed(17), "");
  EXPECT_EQ(game.rowTrimmed(18),
            "3. Enter word answers in lower case, with no period afterwards. Capitalize first");
  EXPECT_EQ(game.rowTrimmed(19), "   letter of names.");
  EXPECT_EQ(game.row(24), std::string(CountPrompt) + std::string(80 - CountPrompt.size(), ' '));
  EXPECT_EQ(game.cursor().row, 24);
  EXPECT_EQ(game.cursor().column, 72);
  for (int row = 1; row <= 25; ++row) {
    for (int column : {1, 40, 80})
      EXPECT_EQ(pcColours(game, row, column), Cyan) << row << "," << column;
  }
  EXPECT_TRUE(game.altScreenActive());
}

TEST(GamePlay, RightAndWrongAnswersThenAnotherGameAndOut) {
  // Only the words are read: no sound device, and the end does not wait for the closing tune
  // (the tests of the sound hear it play out).
  SessionOptions options = gameOptions();
  options.command.push_back("--silent");
  VtSession game(options);
  GameReplay replay;
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("2\r");

  const QuestionRecord& first = waitForNextQuestion(game, replay);
  game.type(std::string(first.answer) + "\r");
  ASSERT_TRUE(
      game.waitForText("CORRECT ANSWER! Excellent. It's in " + std::string(first.reference)));
  replay.rewardChoice();

  const QuestionRecord& second = waitForNextQuestion(game, replay);
  game.type("no such answer\r");
  const std::string correction = "The correct answer is " + std::string(second.answer) +
                                 ". Look up " + std::string(second.reference);
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(game.waitForCursorVisible());

  // Find the verdict rows and check their colours.
  int correctRow = 0, sorryRow = 0, summaryRow = 0;
  for (int row = 1; row <= 24; ++row) {
    const std::string text = game.rowTrimmed(row);
    if (text.rfind("CORRECT ANSWER!", 0) == 0) correctRow = row;
    if (text == "Sorry! This answer is not correct.") sorryRow = row;
    if (text == "You answered  1 questions correctly, out of  2  asked.") summaryRow = row;
  }
  ASSERT_GT(correctRow, 0) << game.dump();
  ASSERT_GT(sorryRow, 0) << game.dump();
  ASSERT_GT(summaryRow, 0) << game.dump();
  EXPECT_EQ(pcColours(game, correctRow, 1), Correct);
  EXPECT_EQ(pcColours(game, sorryRow, 1), Wrong);
  EXPECT_EQ(game.rowTrimmed(sorryRow + 1), correction);
  EXPECT_EQ(pcColours(game, summaryRow, 1), Summary);
  EXPECT_EQ(game.rowTrimmed(summaryRow + 1),
            "This means you answered  50 % of the questions correctly.");
  EXPECT_EQ(game.rowTrimmed(summaryRow + 2),
            "Do you know there is a shortage of religious school teachers?");

  game.type("Y\r");
  // Two records have been asked: the prompt offers the 248 left.
  ASSERT_TRUE(waitForPrompt(
      game, "There are  248  questions available. How many do you want to be asked?"));
  EXPECT_EQ(pcColours(game, 24, 1), Summary);
  game.type("1\r");
  const QuestionRecord& third = waitForNextQuestion(game, replay);
  game.type(std::string(third.answer) + "\r");
  ASSERT_TRUE(game.waitForText("You answered  1 questions correctly, out of  1  asked."));
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("n\r");
  EXPECT_EQ(game.waitForExit(40s), exitedWith(0));
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
  EXPECT_FALSE(game.altScreenActive());
  EXPECT_TRUE(game.cursor().visible);
}

// Whether some row of the screen reads `text` exactly.
bool showsRow(const VtSession& game, std::string_view text) {
  for (int row = 1; row <= game.rows(); ++row) {
    if (game.rowTrimmed(row) == text) return true;
  }
  return false;
}

// Forgiving, an answer in capitals with spaces around it is right; Ctrl+D on
// an empty answer line ends the game as Ctrl+C does; and once the terminal is
// given back the shell's screen keeps the game's score.
TEST(GamePlay, ForgivingCtrlDAndTheScoreLeftOnTheShellsScreen) {
  SessionOptions options = gameOptions();
  options.command.push_back("--forgiving");
  VtSession game(options);
  GameReplay replay;
  ASSERT_TRUE(waitForCountPrompt(game));
  game.type("3\r");
  const QuestionRecord& first = waitForNextQuestion(game, replay);
  std::string shouted(first.answer);
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  game.type("  " + shouted + "  \r");
  ASSERT_TRUE(
      game.waitForText("CORRECT ANSWER! Excellent. It's in " + std::string(first.reference)));
  replay.rewardChoice();
  waitForNextQuestion(game, replay);
  game.type("no such answer\r");
  ASSERT_TRUE(game.waitForText("Sorry! This answer is not correct."));
  const std::string thirdPrompt = std::string(waitForNextQuestion(game, replay).question) + "? ";
  // With text on the line Ctrl+D does nothing; Ctrl+W empties it again.
  game.type("two words");
  game.pressCtrl('d');
  game.pressCtrl('w');
  game.pressCtrl('w');
  ASSERT_TRUE(game.waitFor([&](const VtSession& s) {
    return s.rowTrimmed(s.cursor().row) + " " == thirdPrompt &&
           s.cursor().column == static_cast<int>(thirdPrompt.size()) + 1;
  })) << game.dump();
  game.pressCtrl('d');
  // What music is left, the next Ctrl+C cuts short.
  game.pumpFor(500ms);
  game.press(Key::CtrlC);
  EXPECT_EQ(game.waitForExit(10s), exitedWith(0));
  EXPECT_FALSE(game.altScreenActive());
  EXPECT_TRUE(showsRow(game, "Game 1: 1 of 2 right (50 %), ended early")) << game.dump();
}

TEST(GamePlay, RefusedCountIsAskedAgainOnTheNextRow) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  for (std::string_view refused : {"0", "", "-3", "2.5", "1E39", "251"}) {
    game.type(std::string(refused) + "\r");
    ASSERT_TRUE(game.waitFor([refused](const VtSession& s) {
      return s.rowTrimmed(23) == std::string(CountPrompt) + std::string(refused) ||
             (refused.empty() && s.rowTrimmed(23) + " " == std::string(CountPrompt));
    })) << refused;
    ASSERT_TRUE(waitForPrompt(game, CountPrompt.substr(0, CountPrompt.size() - 1)));
  }
  EXPECT_EQ(game.output().find("Error"), std::string::npos);
}

// With --count the first game asks that many questions without the count prompt: the title, and
// the first question where the prompt would stand once the opening has had its time; another game
// asks its count as usual.
TEST(GamePlay, CountOptionStartsTheFirstGameWithoutThePrompt) {
  SessionOptions options = gameOptions();
  options.command.insert(options.command.end(), {"--count", "2"});
  const auto started = std::chrono::steady_clock::now();
  VtSession game(options);
  GameReplay replay;
  ASSERT_TRUE(game.waitForText("T A L V E R I N"));
  const QuestionRecord& first = waitForNextQuestion(game, replay);
  expectCountPromptAfterOpening(started);
  EXPECT_EQ(game.rowTrimmed(24), std::string(first.question) + "?");
  EXPECT_EQ(game.rowTrimmed(22), "Question # 1");
  EXPECT_EQ(game.rowTrimmed(21), "");
  EXPECT_EQ(game.rowTrimmed(20), "");
  EXPECT_EQ(game.rowTrimmed(19), "");
  EXPECT_EQ(game.rowTrimmed(18), "   Talverin is made and owned by The Talverin Players.");
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(game.rowTrimmed(row).find("There are"), std::string::npos) << game.dump();
  game.type(std::string(first.answer) + "\r");
  replay.rewardChoice();
  waitForNextQuestion(game, replay);
  game.type("no such answer\r");
  ASSERT_TRUE(game.waitForText("You answered  1 questions correctly, out of  2  asked."));
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("y\r");
  ASSERT_TRUE(waitForPrompt(
      game, "There are  248  questions available. How many do you want to be asked?"));
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(10s), exitedWith(0));
  EXPECT_TRUE(showsRow(game, "Game 1: 1 of 2 right (50 %)")) << game.dump();
}

TEST(GamePlay, CtrlCEndsTheGameAfterTheQueuedMusic) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  game.type("3\r");
  ASSERT_TRUE(game.waitForText("Question # 1"));
  ASSERT_TRUE(game.waitForCursorVisible());
  game.press(Key::CtrlC);
  // The opening tune still has about 11 s to play.
  EXPECT_EQ(game.waitForExit(30s), exitedWith(0));
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
  EXPECT_FALSE(game.altScreenActive());
}

TEST(GamePlay, SecondCtrlCCutsTheMusicShort) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  const auto pressed = std::chrono::steady_clock::now();
  game.press(Key::CtrlC);
  game.pumpFor(300ms);
  game.press(Key::CtrlC);
  EXPECT_EQ(game.waitForExit(5s), exitedWith(0));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 8s);  // bound only; the tune had 11 s left
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
}

TEST(GamePlay, TerminateAndHangUpEndTheRunCleanly) {
  {
    VtSession game(gameOptions());
    ASSERT_TRUE(waitForCountPrompt(game));
    game.sendSignal(SIGTERM);
    // A request to stop is not a break: the music is not waited for, and the
    // process dies of the signal.
    EXPECT_EQ(game.waitForExit(10s), killedBy(SIGTERM));
    EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
    EXPECT_FALSE(game.altScreenActive());
  }
  {
    VtSession game(gameOptions());
    ASSERT_TRUE(waitForCountPrompt(game));
    game.hangUp();
    const ExitStatus status = game.waitForExit(30s);
    EXPECT_FALSE(status.timedOut);
  }
}

TEST(GamePlay, SmallWindowShowsANoticeUntilItGrows) {
  VtSession game(gameOptions());
  ASSERT_TRUE(game.waitForText("T A L V E R I N"));
  game.resize(20, 60);
  ASSERT_TRUE(game.waitForText("at least 80 columns by 25 rows"));
  game.resize(25, 80);
  ASSERT_TRUE(waitForCountPrompt(game));
  EXPECT_EQ(game.row(24).substr(0, CountPrompt.size()), CountPrompt);
}

TEST(GamePlay, RefusesToRunWithoutATerminal) {
  const std::string command = std::string(TALVERIN_PATH) + " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

}  // namespace
}  // namespace e2e
