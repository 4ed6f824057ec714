// The score lines sent to a file or a pipe from a real interactive shell: the game still draws
// on the terminal, and only the score lines reach the file, whatever happens on the way (Ctrl+Z
// and fg, every way of ending).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/shell_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view OneWrongScore = "Game 1: 0 of 1 right (0 %)\n";

// Plays one wrongly answered question from the shell with `command`, which the test's shell
// follows with the game's status; `atTheCountPrompt` runs first at the count prompt.
void playFromTheShell(VtSession& shell, const std::string& command,
                      const std::function<void(VtSession&)>& atTheCountPrompt = {}) {
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(command + "; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPromptIn(shell));
  if (atTheCountPrompt) {
    ASSERT_NO_FATAL_FAILURE(atTheCountPrompt(shell));
  }
  shell.type("1\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  ASSERT_TRUE(shell.waitForCursorVisible());
  shell.type("certainly wrong\r");
  ASSERT_TRUE(shell.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(shell.waitForCursorVisible());
  shell.type("n\r");
  ASSERT_TRUE(shell.waitForText("game status 0", 20s)) << shell.dump();
}

TEST(ScoresToAFile, ARedirectedGameDrawsOnTheTerminalAndAppendsItsScore) {
  const ScratchFolder folder;
  const std::string scores = folder / "scores.txt";
  writeText(scores, "earlier line\n");
  VtSession shell(interactiveShell());
  ASSERT_NO_FATAL_FAILURE(
      playFromTheShell(shell, std::string(TALVERIN_PATH) + " --silent >> " + scores));
  EXPECT_EQ(fileText(scores), "earlier line\n" + std::string(OneWrongScore));
  EXPECT_EQ(shell.output().find("Game 1:"), std::string::npos) << shell.dump();
  EXPECT_FALSE(shell.altScreenActive());
}

// In a pipeline Ctrl+Z stops the game and tee alike, and fg gives the terminal back to the game.
TEST(ScoresToAFile, APipedGameStopsAndGoesOnWithItsPipeline) {
  const ScratchFolder folder;
  const std::string log = folder / "log";
  VtSession shell(interactiveShell());
  ASSERT_NO_FATAL_FAILURE(playFromTheShell(
      shell, std::string(TALVERIN_PATH) + " --silent | tee -a " + log + " >/dev/null",
      [](VtSession& s) {
        s.pressCtrl('z');
        ASSERT_TRUE(s.waitForText("Stopped"));
        ASSERT_FALSE(s.altScreenActive());
        s.type("fg; echo \"game status $?\"\r");
        ASSERT_TRUE(waitForCountPromptIn(s));
        EXPECT_TRUE(s.altScreenActive());
      }));
  EXPECT_EQ(fileText(log), OneWrongScore);
}

// Ctrl+C twice mid-game ends the run as in a terminal, and the game played so far is scored.
TEST(ScoresToAFile, ABreakStillWritesTheScoreSoFar) {
  const ScratchFolder folder;
  const std::string scores = folder / "scores.txt";
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + " --silent > " + scores + "; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPromptIn(shell));
  shell.type("2\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  ASSERT_TRUE(shell.waitForCursorVisible());
  shell.type("wrong\r");
  ASSERT_TRUE(shell.waitForText("Question # 2"));
  ASSERT_TRUE(shell.waitForCursorVisible());
  pressCtrlCTwice(shell);
  ASSERT_TRUE(shell.waitForText("game status 0"));
  EXPECT_EQ(fileText(scores), "Game 1: 0 of 1 right (0 %), ended early\n");
}

}  // namespace
}  // namespace e2e
