// Who has the terminal, when the shell or another process decides it: output held when the
// game is killed, a stop from outside, a start in the background, a crash on a thread of the
// sound library. The game runs in a real interactive bash, as a player starts it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/shell_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The shell's own screen and cursor, as a program that gave the terminal back leaves them.
void expectShellScreen(const VtSession& shell) {
  EXPECT_FALSE(shell.altScreenActive()) << shell.dump();
  EXPECT_TRUE(shell.cursor().visible);
}

// Started in a session of its own (setsid -w from the shell), the game's terminal is not its
// controlling terminal, and Ctrl+C and Ctrl+Z would never reach it: it says so and does not
// start, leaving the shell's screen as it was.
TEST(GameInAShell, InASessionOfItsOwnItRefusesToStartAndSaysWhy) {
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string("setsid -w ") + TALVERIN_PATH + "; echo \"game status $?\"\r");
  ASSERT_TRUE(shell.waitForText("game status 1", 10s));
  EXPECT_TRUE(shell.waitForText("talverin: this game needs a terminal of its own"));
  expectShellScreen(shell);
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// In a terminal that keeps one screen (GNU screen with altscreen off: the switch to an alternate
// screen is ignored), the game's last screen stays when it ends; the closing line that Ctrl+C
// put on its last row is ended first, so that what the shell writes next starts a line of its
// own instead of being glued to "...press Ctrl+C again to stop it now".
TEST(GameInAShell, WithoutAnAlternateScreenTheShellStartsALineOfItsOwn) {
  SessionOptions options = interactiveShell();
  options.environment["TERM"] = "screen";
  options.alternateScreen = false;
  VtSession shell(options);
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPromptIn(shell));
  shell.press(Key::CtrlC);
  ASSERT_TRUE(shell.waitForText("press Ctrl+C again to stop it now"));
  shell.press(Key::CtrlC);
  ASSERT_TRUE(shell.waitForText("game status 0"));
  ASSERT_TRUE(shell.waitFor(
      [](const VtSession& s) {
        for (int row = 1; row <= s.rows(); ++row) {
          if (s.rowTrimmed(row) == "game status 0") return true;
        }
        return false;
      },
      DefaultTimeout, "\"game status 0\" on a line of its own"));
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// Output held with Ctrl+S, then the game is asked to stop (SIGTERM) or its terminal hangs up
// (SIGHUP): the bytes that leave the game's screen still reach the terminal, so that after
// Ctrl+Q the shell is on its own screen with the cursor shown.
TEST(GameInAShell, KilledWhileOutputIsHeldItStillLeavesItsScreen) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    VtSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("$ "));
    shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
    ASSERT_TRUE(waitForCountPromptIn(shell));
    const pid_t game = childOfShell(shell);
    ASSERT_GT(game, 0);
    shell.send("\x13");  // Ctrl+S: the terminal stops taking output
    shell.pumpFor(200ms);
    ASSERT_EQ(kill(game, signal), 0);
    ASSERT_TRUE(processEnds(shell, game));
    shell.send("\x11");  // Ctrl+Q
    ASSERT_TRUE(shell.waitForText("game status " + std::to_string(128 + signal)));
    shell.type("echo shell $((40 + 2))\r");
    ASSERT_TRUE(shell.waitForText("shell 42"));
    expectShellScreen(shell);
    shell.type("exit\r");
    EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
  }
}

// Whether the screen shows nothing of the shell: no job line, no command echoed.
bool showsNoShell(const VtSession& session) {
  for (int row = 1; row <= session.rows(); ++row) {
    const std::string text = session.row(row);
    if (text.find("Stopped") != std::string::npos || text.find("$ ") == 0) return false;
  }
  return true;
}

// The game's own modes: keys one at a time, unechoed.
void expectGameModes(const VtSession& shell) {
  const std::optional<TtyModes> modes = shell.currentModes();
  ASSERT_TRUE(modes);
  EXPECT_EQ(modes->localFlags & (ICANON | ECHO), 0u) << *modes;
}

// The game at its prompt, then a one-question game played out and declined: it reads and
// draws as its own.
void playOnAndEnd(
    VtSession& shell, const std::function<void(VtSession&)>& atTheShell = [](VtSession&) {}) {
  shell.type("1\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  ASSERT_TRUE(shell.waitForCursorVisible());
  EXPECT_TRUE(showsNoShell(shell)) << shell.dump();
  pressCtrlCTwice(shell);
  ASSERT_TRUE(shell.waitForText("game status 0"));
  shell.type("echo shell $((40 + 2))\r");
  ASSERT_TRUE(shell.waitForText("shell 42"));
  expectShellScreen(shell);
  atTheShell(shell);
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// Stopped from outside (SIGSTOP, which the game cannot see coming), then fg: the shell had
// printed its job line on the game's screen and set its own modes, and the game takes both back.
TEST(GameInAShell, StoppedFromOutsideThenFgTakesTheTerminalBack) {
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPromptIn(shell));
  const pid_t game = childOfShell(shell);
  ASSERT_GT(game, 0);
  ASSERT_EQ(kill(game, SIGSTOP), 0);
  ASSERT_TRUE(shell.waitForText("Stopped"));
  ASSERT_TRUE(shell.waitForText("$ "));
  // A stopped job's list is abandoned by the shell: the status comes from fg.
  shell.type("fg; echo \"game status $?\"\r");
  ASSERT_TRUE(shell.waitFor(
      [](const VtSession& s) {
        return showsNoShell(s) && s.rowTrimmed(24).starts_with("There are");
      },
      5s, "the game's screen redrawn"));
  ASSERT_TRUE(waitForCountPromptIn(shell));
  EXPECT_TRUE(shell.altScreenActive());
  expectGameModes(shell);
  playOnAndEnd(shell);
}

// In the background, started there (talverin &) or sent there (Ctrl+Z or a stop from outside,
// then bg), then fg: the game's screen is not up behind the shell, the game takes the terminal
// once it is given it (fg sends no SIGCONT to a job that runs), and gives the shell back the
// modes the shell had, not those of its line editor when the game started. With SIGTTOU
// ignored the game cannot wait stopped, and looks for the terminal instead.
TEST(GameInAShell, InTheBackgroundThenFgTakesTheTerminal) {
  enum class Stop { None, CtrlZ, FromOutside };  // how a game started in front is stopped
  struct Case {
    const char* how;
    std::string command;  // typed after the shell's note of the modes
    Stop thenStopAndBg;
  };
  const std::string game = TALVERIN_PATH;
  const Case cases[] = {
      {"started with &", game + " &", Stop::None},
      {"started with & and SIGTTOU ignored", "(trap '' TTOU; exec " + game + ") &", Stop::None},
      {"Ctrl+Z, then bg", game, Stop::CtrlZ},
      {"stopped from outside, then bg", game, Stop::FromOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    VtSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("$ "));
    shell.type("before=$(stty -g); " + c.command + "\r");
    if (c.thenStopAndBg != Stop::None) {
      ASSERT_TRUE(waitForCountPromptIn(shell));
      if (c.thenStopAndBg == Stop::CtrlZ) {
        shell.pressCtrl('z');
      } else {
        const pid_t running = childOfShell(shell);
        ASSERT_GT(running, 0);
        ASSERT_EQ(kill(running, SIGSTOP), 0);
      }
      ASSERT_TRUE(shell.waitForText("Stopped"));
      shell.type("bg\r");
    } else {
      ASSERT_TRUE(shell.waitForText("[1] "));
    }
    shell.pumpFor(1s);
    EXPECT_FALSE(shell.altScreenActive()) << "the game took the terminal in the background";
    shell.type("fg; echo \"game status $?\"\r");
    ASSERT_TRUE(waitForCountPromptIn(shell));
    EXPECT_TRUE(shell.altScreenActive());
    expectGameModes(shell);
    ASSERT_NO_FATAL_FAILURE(playOnAndEnd(shell, [](VtSession& s) {
      s.type("[ \"$(stty -g)\" = \"$before\" ] && echo shell modes back\r");
      EXPECT_TRUE(s.waitForText("shell modes back"));
    }));
  }
}

// kill %1 at moments around the game's own stop in the background, before it, as it comes and
// after it: the game ends of the signal, which the shell reports. A job stopped a moment before
// the kill, where the shell has not yet seen the stop, gets the signal with no continue (bash
// sends one only to a job it knows is stopped), and no stopped process can act on it: the shell
// then reports the job stopped, and its next kill, with the continue, ends it.
TEST(GameInAShell, AKillAroundTheStopInTheBackgroundEndsTheGame) {
  for (const char* delay : {"0", "0.005", "0.02", "0.05", "0.3"}) {
    SCOPED_TRACE(std::string("kill after ") + delay + " s");
    VtSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("$ "));
    shell.type(std::string(TALVERIN_PATH) + " & sleep " + delay + "; kill %1; sleep 0.5\r");
    const bool ended = shell.waitFor(
        [](const VtSession& s) {
          const std::string& out = s.output();
          return out.find("Terminated") != std::string::npos ||
                 (out.find("Stopped") != std::string::npos &&
                  out.find("$ ", out.find("Stopped")) != std::string::npos);
        },
        5s, "the job ended, or stopped with the shell's prompt after it");
    EXPECT_TRUE(ended);
    // The shell tells of the job's end at its next prompt, after the sleep.
    if (shell.output().find("Terminated") == std::string::npos) shell.type("kill %1; sleep 0.5\r");
    EXPECT_TRUE(shell.waitForText("Terminated", 5s));
    shell.type("exit\r");
    EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
  }
}

// A memory fault in the sound library, on the thread that opens the device or on the library's
// own audio thread: the crash still gives the terminal back and says what happened, and the
// shell sees the game die of it.
TEST(GameInAShell, ACrashInTheSoundLibraryGivesTheTerminalBack) {
  const rlimit noCore{0, 0};  // the game inherits it: no core file from this test
  setrlimit(RLIMIT_CORE, &noCore);
  for (const char* where : {"open", "callback"}) {
    SCOPED_TRACE(where);
    SessionOptions options = interactiveShell();
    options.environment.erase("SDL_AUDIODRIVER");
    options.environment["LD_LIBRARY_PATH"] = FAULTING_SDL_DIR;
    options.environment["TALVERIN_STAND_IN_FAULT"] = where;
    VtSession shell(options);
    ASSERT_TRUE(shell.waitForText("$ "));
    shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
    ASSERT_TRUE(shell.waitForText("game status " + std::to_string(128 + SIGSEGV)));
    EXPECT_TRUE(shell.waitForText("talverin: the game crashed: a memory fault (SIGSEGV)"));
    shell.type("echo shell $((40 + 2))\r");
    ASSERT_TRUE(shell.waitForText("shell 42"));
    expectShellScreen(shell);
    shell.type("exit\r");
    EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
  }
}

}  // namespace
}  // namespace e2e
