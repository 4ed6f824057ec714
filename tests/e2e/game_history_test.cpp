// The history from a real interactive shell: two games at once keep whole lines, a state folder
// that cannot be made never stops a game, and --review asks yesterday's miss first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>

#include "history/answer_history.h"
#include "history/content_digest.h"
#include "quiz/built_in_questions.h"
#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/shell_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

SessionOptions shellWithState(const std::string& stateHome) {
  SessionOptions options = interactiveShell();
  options.environment["XDG_STATE_HOME"] = stateHome;
  return options;
}

void startGame(VtSession& shell, const std::string& arguments) {
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + " --silent " + arguments + "; echo \"game status $?\"\r");
}

// Answers the question on the screen wrongly, once it waits for the answer.
void answerWrongly(VtSession& shell, int number) {
  ASSERT_TRUE(shell.waitForText("Question # " + std::to_string(number)));
  ASSERT_TRUE(shell.waitForCursorVisible());
  shell.type("certainly wrong\r");
}

// Once the last answer is judged, two breaks end the run without waiting for the closing tune:
// the answers are kept by then.
void breakAfterTheSummary(VtSession& shell) {
  ASSERT_TRUE(shell.waitForText("This means you answered"));
  pressCtrlCTwice(shell);
  ASSERT_TRUE(shell.waitForText("game status 0", 20s)) << shell.dump();
  const auto promptsAfterTheGame = [](const VtSession& s) {
    const std::string& out = s.output();
    int prompts = 0;
    for (auto at = out.find("$ ", out.rfind("game status 0")); at != std::string::npos;
         at = out.find("$ ", at + 2)) {
      ++prompts;
    }
    return prompts;
  };
  ASSERT_TRUE(shell.waitFor([&](const VtSession& s) { return promptsAfterTheGame(s) >= 1; }, 5s,
                            "the shell's prompt after the game"));
  // bash has lost the first key typed behind its first prompt after a game, loaded or not
  // ("lear: command not found"): a line that does nothing goes first, and what is typed next
  // goes to the prompt after it.
  shell.type(" :\r");
  ASSERT_TRUE(shell.waitFor([&](const VtSession& s) { return promptsAfterTheGame(s) >= 2; }, 5s,
                            "the shell's prompt after a line that does nothing"));
}

// Two games at once, their answers interleaved: every line whole, each game's own.
TEST(GameHistory, TwoGamesAtOnceKeepWholeLines) {
  const ScratchFolder state;
  VtSession first(shellWithState(state.path()));
  VtSession second(shellWithState(state.path()));
  startGame(first, "--count 2");
  startGame(second, "--count 2");
  for (int question = 1; question <= 2; ++question) {
    ASSERT_NO_FATAL_FAILURE(answerWrongly(first, question));
    ASSERT_NO_FATAL_FAILURE(answerWrongly(second, question));
  }
  ASSERT_NO_FATAL_FAILURE(breakAfterTheSummary(first));
  ASSERT_NO_FATAL_FAILURE(breakAfterTheSummary(second));
  const std::string text = fileText(state / "talverin/history");
  const HistoryReading reading = readHistory(text);
  EXPECT_TRUE(reading.damagedLines.empty()) << text;
  ASSERT_EQ(reading.entries.size(), 4u) << text;
  std::map<std::string, int> perGame;
  for (const AnswerEntry& entry : reading.entries) {
    ++perGame[entry.game];
    EXPECT_EQ(entry.source, BuiltInSource);
    EXPECT_FALSE(entry.right);
  }
  EXPECT_EQ(perGame.size(), 2u) << text;
  for (const auto& [game, answers] : perGame) EXPECT_EQ(answers, 2) << game;
  struct stat folder {};
  ASSERT_EQ(stat((state / "talverin").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// A regular file where the state folder should be: it cannot be made (ENOTDIR), as on a
// read-only disk even for root. The game plays on, and says so once, after the game.
TEST(GameHistory, AStateFolderThatCannotBeMadeIsToldOnceAfterTheGame) {
  const ScratchFolder folder;
  writeText(folder / "state", "not a folder\n");
  VtSession shell(shellWithState(folder / "state"));
  startGame(shell, "--count 2");
  ASSERT_NO_FATAL_FAILURE(answerWrongly(shell, 1));
  ASSERT_NO_FATAL_FAILURE(answerWrongly(shell, 2));
  ASSERT_NO_FATAL_FAILURE(breakAfterTheSummary(shell));
  const std::string notice =
      "talverin: the answers of this game could not be kept in the history (" + (folder / "state") +
      "/talverin: Not a directory)";
  const std::string& output = shell.output();
  const std::size_t at = output.find(notice);
  ASSERT_NE(at, std::string::npos) << shell.dump();
  EXPECT_EQ(output.find(notice, at + 1), std::string::npos) << "told more than once";
}

// Yesterday's miss is due: --review says so at the count prompt and asks it first; --scores
// then shows both games. The day is the harness's fixed noon of 2026-01-01.
TEST(GameHistory, ReviewAsksYesterdaysMissFirst) {
  const ScratchFolder state;
  const AskedQuestion missed = fetchQuestion(builtInQuestions(), 17);
  const std::string digest = questionDigest(missed.question, missed.answer, missed.reference);
  ASSERT_EQ(mkdir((state / "talverin").c_str(), 0700), 0);
  writeText(state / "talverin/history",
            "2025-12-31T12:00:00Z\t1767182400.7.1\tbuilt-in\t" + digest + "\twrong\n");
  VtSession shell(shellWithState(state.path()));
  startGame(shell, "--review");
  ASSERT_TRUE(shell.waitForText("1 question is due for review."));
  ASSERT_TRUE(waitForCountPromptIn(shell));
  shell.type("1\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  ASSERT_TRUE(shell.waitForText(std::string(missed.question.substr(0, 40))));
  ASSERT_TRUE(shell.waitForCursorVisible());
  shell.type(std::string(missed.answer) + "\r");
  ASSERT_NO_FATAL_FAILURE(breakAfterTheSummary(shell));
  shell.type(std::string(TALVERIN_PATH) + " --scores | cat\r");
  ASSERT_TRUE(shell.waitForText("Total  built-in  1 of 2 right (50 %) in 2 games"));
  EXPECT_NE(shell.output().find("2025-12-31  built-in  0 of 1 right (0 %)"), std::string::npos);
  EXPECT_NE(shell.output().find("2026-01-01  built-in  1 of 1 right (100 %)"), std::string::npos);
}

// A question file is known by its bytes: a renamed copy is the same quiz in --scores.
TEST(GameHistory, ARenamedCopyOfAFileIsTheSameSource) {
  const ScratchFolder state;
  const std::string bytes = fileText(std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.csv");
  writeText(state / "ruth.csv", bytes);
  writeText(state / "renamed.csv", bytes);
  VtSession shell(shellWithState(state.path()));
  for (const char* name : {"ruth.csv", "renamed.csv"}) {
    SCOPED_TRACE(name);
    startGame(shell, "--count 1 --bank " + (state / name));
    ASSERT_NO_FATAL_FAILURE(answerWrongly(shell, 1));
    ASSERT_NO_FATAL_FAILURE(breakAfterTheSummary(shell));
    // The next game's texts are looked for on a cleared screen.
    shell.type("clear\r");
    ASSERT_TRUE(shell.waitFor([](const VtSession& s) { return s.rowTrimmed(1) == "$"; }, 5s,
                              "the cleared screen"));
  }
  shell.type(std::string(TALVERIN_PATH) + " --scores\r");
  ASSERT_TRUE(shell.waitForText("0 of 2 right (0 %) in 2 games"));
  EXPECT_EQ(fileText(state / "ruth.csv"), bytes) << "the teacher's file is never written";
}

}  // namespace
}  // namespace e2e
