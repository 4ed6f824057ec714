// The plain game, as a screen reader or an editor's shell buffer gets it, from a real
// interactive shell on a terminal that says it is dumb: every line written once, in order, with
// no escape sequence at all; the keys, Ctrl+Z and the ends of the full game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/shell_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

SessionOptions dumbShell() {
  SessionOptions options = interactiveShell();
  options.environment["TERM"] = "dumb";
  return options;
}

// The lines written since `from`, their line ends ("\r\n" from the terminal's own modes)
// taken off.
std::vector<std::string> linesSince(const VtSession& shell, std::size_t from) {
  std::vector<std::string> lines;
  std::istringstream text(shell.output().substr(from));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether what the shell shows ends with `text`: the prompt the game waits at.
::testing::AssertionResult waitForEnding(VtSession& shell, const std::string& text) {
  return shell.waitFor([&](const VtSession& s) { return s.output().ends_with(text); }, 10s,
                       "the output to end with \"" + text + "\"");
}

TEST(PlainGame, EachLineOnceInOrderWithNoEscapeSequence) {
  VtSession shell(dumbShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  // The shell's own line editor is kept from marking pastes in what the test reads.
  shell.type("bind 'set enable-bracketed-paste off'\r");
  shell.pumpFor(200ms);
  const std::size_t from = shell.output().size();
  shell.type(std::string(TALVERIN_PATH) + " --silent; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForEnding(shell, std::string(CountPrompt)));
  shell.type("1\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  ASSERT_TRUE(waitForEnding(shell, "? "));
  shell.type("wronk");
  ASSERT_TRUE(waitForEnding(shell, "wronk"));
  shell.press(Key::Backspace);
  ASSERT_TRUE(waitForEnding(shell, "wronk\b \b"));
  // Ctrl+Z gives the shell its terminal; fg gives it back, and the answer goes on.
  shell.pressCtrl('z');
  ASSERT_TRUE(shell.waitForText("Stopped"));
  shell.type("fg; echo \"game status $?\"\r");
  shell.pumpFor(300ms);
  shell.type("g\r");
  ASSERT_TRUE(waitForEnding(shell, "Would you like to play again (y/n)? "));
  shell.type("n\r");
  ASSERT_TRUE(shell.waitForText("game status 0", 20s));

  const std::string written = shell.output().substr(from);
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
  const std::vector<std::string> lines = linesSince(shell, from);
  const auto count = [&](const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_EQ(count(std::string(CountPrompt) + "1"), 1) << written;
  EXPECT_EQ(count("Question # 1 "), 1) << written;
  EXPECT_EQ(count("Sorry! This answer is not correct."), 1) << written;
  EXPECT_EQ(count("Would you like to play again (y/n)? n"), 1) << written;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("T A L V E R I N") != std::string::npos;
                          }),
            1)
      << written;
}

// --plain on a terminal that could take the full screen: no alternate screen, and two breaks
// end the game as they do there.
TEST(PlainGame, AskedForOnAFullTerminalAndEndedByTwoBreaks) {
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + " --plain --silent; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForEnding(shell, std::string(CountPrompt)));
  EXPECT_FALSE(shell.altScreenActive());
  pressCtrlCTwice(shell);
  ASSERT_TRUE(shell.waitForText("game status 0", 20s));
  EXPECT_FALSE(shell.altScreenActive());
}

}  // namespace
}  // namespace e2e
