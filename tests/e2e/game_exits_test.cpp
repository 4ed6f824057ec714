// Every way a run ends, and input that tries to get in: the shell after the
// game, stop requests and other fatal signals, blocked output, failures to
// start, the break hint, pastes, terminal replies, tiny windows, NO_COLOR.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "quiz/end_sequence.h"
#include "tests/e2e/game_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string PromptRow = std::string(CountPrompt.substr(0, CountPrompt.size() - 1));

::testing::AssertionResult waitForCountPrompt(VtSession& game) {
  return game.waitFor(
      [](const VtSession& s) {
        return s.cursor().visible && s.cursor().row == 24 && s.rowTrimmed(24) == PromptRow;
      },
      DefaultTimeout, "the count prompt on row 24");
}

void expectTerminalBack(VtSession& game) {
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
  EXPECT_FALSE(game.altScreenActive());
  EXPECT_TRUE(game.cursor().visible);
}

// Plays a one-question game with a wrong answer up to the play-again prompt.
void playOneQuestion(VtSession& game) {
  ASSERT_TRUE(waitForCountPrompt(game));
  game.type("1\r");
  ASSERT_TRUE(game.waitForText("Question # 1"));
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("nobody\r");
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(game.waitForCursorVisible());
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds from `start` until the process has ended, without collecting
// it (the session does that, after reading the last output); a bound catches
// a hang.
double millisecondsUntilEnded(pid_t pid, Clock::time_point start) {
  while (millisecondsSince(start) < 10000) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  return millisecondsSince(start);
}

// A real interactive shell with job control, in which the test starts the
// game as a player would; its prompt is "$ ".
SessionOptions interactiveShell() {
  SessionOptions options = gameOptions();
  options.command = {"bash", "--norc", "--noprofile", "-i"};
  options.environment["PS1"] = "$ ";
  options.environment["HISTFILE"] = "/dev/null";
  return options;
}

// A line typed while the closing tune plays out is for the game, not for the
// shell it returns to: an interactive shell must not run it.
TEST(GameExits, KeysTypedWhileTheLastTuneEndsNeverReachTheShell) {
  const std::string leaked = "/tmp/talverin-leaked-" + std::to_string(getpid());
  unlink(leaked.c_str());
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
  ASSERT_NO_FATAL_FAILURE(playOneQuestion(shell));
  shell.type("n\r");
  shell.pumpFor(500ms);  // the closing tune plays on
  shell.type("touch " + leaked + "\r");
  ASSERT_TRUE(shell.waitForText("game status 0", 30s));
  // Its output shows once the shell has run every line it was given.
  shell.type("echo shell $((40 + 2))\r");
  ASSERT_TRUE(shell.waitForText("shell 42"));
  struct stat info {};
  EXPECT_NE(stat(leaked.c_str(), &info), 0) << "the shell ran the line typed for the game";
  unlink(leaked.c_str());
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// Ctrl+Z to the game in `shell`: the shell's own screen comes back with the job stopped.
::testing::AssertionResult stopWithCtrlZ(VtSession& shell) {
  shell.pressCtrl('z');
  return shell.waitFor(
      [](const VtSession& s) {
        return !s.altScreenActive() && s.screen().dump().find("Stopped") != std::string::npos;
      },
      DefaultTimeout, "the shell's screen with the job stopped");
}

// Ctrl+Z under a shell with job control: the shell gets its screen and
// modes while the game is stopped, and fg brings the game back as it was.
TEST(GameExits, CtrlZHandsTheTerminalToTheShellUntilFg) {
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + "; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPrompt(shell));
  ASSERT_TRUE(stopWithCtrlZ(shell));
  ASSERT_TRUE(shell.waitForCursorVisible());
  // The shell reads and echoes a line as usual: its modes are back.
  shell.type("echo shell $((40 + 2))\r");
  ASSERT_TRUE(shell.waitForText("shell 42"));
  // A stopped job's list is abandoned by the shell: the status comes from fg.
  shell.type("fg; echo \"game status $?\"\r");
  ASSERT_TRUE(waitForCountPrompt(shell));
  EXPECT_TRUE(shell.altScreenActive());
  shell.type("1\r");
  ASSERT_TRUE(shell.waitForText("Question # 1"));
  pressCtrlCTwice(shell);
  ASSERT_TRUE(shell.waitForText("game status 0"));
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// A request to stop, a hang-up and a closed window end the run at once,
// whatever music is queued, and the process dies of the signal.
TEST(GameExits, StopRequestsEndTheRunAtOnceDuringMusic) {
  for (int signal : {SIGTERM, SIGHUP, 0}) {
    SCOPED_TRACE(signal == 0 ? "window closed" : strsignal(signal));
    VtSession game(gameOptions());
    ASSERT_TRUE(waitForCountPrompt(game));  // the opening tune has about 6 s left
    const auto sent = Clock::now();
    if (signal == 0) {
      game.hangUp();
    } else {
      game.sendSignal(signal);
    }
    const double ms = millisecondsUntilEnded(game.pid(), sent);
    EXPECT_EQ(game.waitForExit(5s), killedBy(signal == 0 ? SIGHUP : signal));
    EXPECT_LT(ms, 4000);  // bound only: the tune had 6 s to play
    RecordProperty(std::string("ms_to_end_") + (signal == 0 ? "closed" : strsignal(signal)),
                   std::to_string(ms));
    if (signal != 0) expectTerminalBack(game);
  }
}

// Every signal whose default action ends the process gives the terminal
// back first, then ends it as that signal would.
TEST(GameExits, EveryFatalSignalGivesTheTerminalBackAndEndsTheRun) {
  const rlimit noCore{0, 0};  // the game inherits it: no core files from this test
  setrlimit(RLIMIT_CORE, &noCore);
  const int signals[] = {SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                         SIGPROF,   SIGXCPU, SIGXFSZ, SIGIO,    SIGPWR,
                         SIGSTKFLT, SIGTRAP, SIGSYS,  SIGRTMIN, SIGRTMAX};
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    VtSession game(gameOptions());
    ASSERT_TRUE(game.waitForText("T A L V E R I N"));
    game.sendSignal(signal);
    EXPECT_EQ(game.waitForExit(5s), killedBy(signal));
    expectTerminalBack(game);
    // The shell's screen as it was: blank, nothing of the hand-over shown.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(game.rowTrimmed(row), "") << "row " << row;
  }
}

// Output held by Ctrl+S, and then the echo of a key, a window resize or a break from outside
// (each of which wants to write): a stop request still ends the process at once, with the modes
// given back; the screen cannot be written, and is left.
TEST(GameExits, StopRequestsEndTheRunWhileOutputIsHeld) {
  struct Case {
    const char* what;
    std::function<void(VtSession&)> meanwhile;
  };
  const Case cases[] = {
      {"a key echoed", [](VtSession& game) { game.type("1\r"); }},
      {"a resize", [](VtSession& game) { game.resize(30, 100); }},
      {"a break from outside", [](VtSession& game) { game.sendSignal(SIGINT); }},
  };
  for (const Case& c : cases) {
    for (int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", then " + strsignal(signal));
      VtSession game(gameOptions());
      ASSERT_TRUE(waitForCountPrompt(game));
      game.send("\x13");  // Ctrl+S: the terminal stops taking output
      game.pumpFor(100ms);
      c.meanwhile(game);
      game.pumpFor(300ms);  // what it wants to write now waits for the terminal
      const auto sent = Clock::now();
      game.sendSignal(signal);
      const double ms = millisecondsUntilEnded(game.pid(), sent);
      EXPECT_EQ(game.waitForExit(5s), killedBy(signal));
      EXPECT_LT(ms, 4000);  // bound only: before, it waited for Ctrl+Q
      RecordProperty(std::string("ms_to_end_") + strsignal(signal), std::to_string(ms));
      EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
    }
  }
}

// Ctrl+Z, then bg: the game does not touch the terminal in the background (it waits there
// stopped, as a job that needs its terminal does), and kill %1 ends it: the shell reports the
// job terminated by the signal. (Not `wait %1` on the same line: for a job it last saw stopped
// the shell's wait returns that stop, before the continue it sent with the signal has come.)
TEST(GameExits, AfterCtrlZAndBgKillEndsTheGame) {
  VtSession shell(interactiveShell());
  ASSERT_TRUE(shell.waitForText("$ "));
  shell.type(std::string(TALVERIN_PATH) + "\r");
  ASSERT_TRUE(waitForCountPrompt(shell));
  ASSERT_TRUE(stopWithCtrlZ(shell));
  shell.type("bg\r");
  shell.pumpFor(500ms);
  EXPECT_FALSE(shell.altScreenActive()) << "the game took the terminal in the background";
  shell.type("kill %1; sleep 0.5\r");
  ASSERT_TRUE(shell.waitForText("Terminated", 5s));
  shell.type("echo shell $((40 + 2))\r");
  ASSERT_TRUE(shell.waitForText("shell 42"));
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(5s), exitedWith(0));
}

// A game started with SIGINT ignored (a job started with & from a script) leaves it ignored, as
// it leaves SIGQUIT: neither a break from outside nor Ctrl+C ends it.
TEST(GameExits, ASignalStartedIgnoredStaysIgnored) {
  SessionOptions options = gameOptions();
  options.command = {"sh", "-c", std::string("trap '' INT QUIT; exec ") + TALVERIN_PATH};
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("Talverin is made and owned by"));
  game.sendSignal(SIGINT);
  game.sendSignal(SIGQUIT);
  game.press(Key::CtrlC);
  ASSERT_TRUE(waitForCountPrompt(game));
  EXPECT_NE(game.rowTrimmed(25), std::string(EndingAfterMusicLine));
  game.sendSignal(SIGTERM);
  EXPECT_EQ(game.waitForExit(5s), killedBy(SIGTERM));
  expectTerminalBack(game);
}

// Under a small address-space limit: nothing but the game's own thread runs before the title,
// so the game starts, and plays silently when the audio device's thread or library cannot be
// had, saying so in one line after the game; a start that fails says why in one line and exits
// with status 1 (or the loader refuses it: never a silent abort).
TEST(GameExits, UnderAMemoryLimitTheGameStartsOrSaysWhyInOneLine) {
  int saidWhy = 0;
  // The libraries alone map about 45 MB (the XML library brings the ICU data with it), so the
  // limits reach past that for the game's own start to be tried.
  for (rlim_t megabytes : {8u, 16u, 30u, 45u, 50u, 55u, 60u, 70u}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    SessionOptions options = gameOptions();
    options.addressSpaceBytes = megabytes << 20;
    VtSession game(options);
    const bool started = game.waitFor(
        [](const VtSession& s) { return s.screen().altScreenActive(); }, 3s, "the title");
    std::string text;
    if (started) {
      game.pumpFor(300ms);  // the first sound has tried for the device by now
      pressCtrlCTwice(game);
      EXPECT_EQ(game.waitForExit(5s), exitedWith(0));
      for (int row = 1; row <= game.rows(); ++row) text += game.rowTrimmed(row) + "\n";
      if (text.find("talverin: sound was off: ") != std::string::npos) ++saidWhy;
    } else {
      const ExitStatus status = game.waitForExit(5s);
      if (status == exitedWith(127)) continue;  // the loader could not map a library
      EXPECT_EQ(status, exitedWith(1));
      for (int row = 1; row <= game.rows(); ++row) text += game.rowTrimmed(row) + "\n";
      EXPECT_NE(text.find("talverin: the game could not run: "), std::string::npos) << text;
      ++saidWhy;
    }
    expectTerminalBack(game);
  }
  EXPECT_GT(saidWhy, 0) << "no limit made anything fail";
}

// What libraries wrote during the run (here ALSA, which finds no sound card)
// stays off the screen, unless the run crashes: then it follows the shell's
// screen, to tell why.
TEST(GameExits, ACrashShowsWhatLibrariesSaidAndANormalEndDoesNot) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (bool crash : {true, false}) {
    SCOPED_TRACE(crash ? "crash" : "normal end");
    SessionOptions options = gameOptions();
    options.environment["SDL_AUDIODRIVER"] = "alsa";
    VtSession game(options);
    ASSERT_TRUE(waitForCountPrompt(game));
    if (crash) {
      game.sendSignal(SIGSEGV);
      EXPECT_EQ(game.waitForExit(5s), killedBy(SIGSEGV));
    } else {
      pressCtrlCTwice(game);
      EXPECT_EQ(game.waitForExit(5s), exitedWith(0));
    }
    expectTerminalBack(game);
    std::string text;
    for (int row = 1; row <= game.rows(); ++row) text += game.rowTrimmed(row) + "\n";
    EXPECT_EQ(text.find("ALSA lib") != std::string::npos, crash) << text;
  }
}

// The first Ctrl+C with music queued says at once that the run is ending
// and how to end it now.
TEST(GameExits, TheFirstCtrlCSaysTheRunEndsAfterTheMusic) {
  VtSession game(gameOptions());
  ASSERT_TRUE(game.waitForText("Talverin is made and owned by"));
  game.pumpFor(300ms);  // the opening tune is playing
  game.press(Key::CtrlC);
  ASSERT_TRUE(game.waitForRow(25, EndingAfterMusicLine, 2s));
  EXPECT_EQ(pcColours(game, 25, 1), (std::pair<int, int>{15, 3}));
  EXPECT_FALSE(game.cursor().visible);
  game.press(Key::CtrlC);
  EXPECT_EQ(game.waitForExit(5s), exitedWith(0));
  expectTerminalBack(game);
}

// A megabyte pasted at a prompt: the line takes its 255 characters, the rest
// is dropped, and the game answers at once.
TEST(GameExits, AMegabytePasteIsTakenInStride) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  // The 255 characters: the rest of the prompt's row, three whole rows, and the rest.
  const std::size_t onPromptRow = 80 - CountPrompt.size();
  const std::size_t onLastRow = 255 - onPromptRow - 3 * 80;
  const auto pasted = Clock::now();
  game.send(std::string(1 << 20, '1') + "\r");
  // Refused (no count has 255 digits): the next prompt follows the echo.
  ASSERT_TRUE(game.waitFor(
      [&](const VtSession& s) {
        return s.cursor().visible && s.rowTrimmed(24) == PromptRow &&
               s.rowTrimmed(23) == std::string(onLastRow, '1');
      },
      30s, "a new count prompt under the pasted line"));
  RecordProperty("ms_for_paste", std::to_string(millisecondsSince(pasted)));
  int ones = 0;
  for (int row = 19; row <= 23; ++row) {
    const std::string text = game.row(row);
    ones += static_cast<int>(std::count(text.begin(), text.end(), '1'));
  }
  EXPECT_EQ(ones, 255);
  EXPECT_EQ(game.row(19), std::string(CountPrompt) + std::string(onPromptRow, '1'));
}

// Alt and a key, a terminal's replies and mouse reports are no typing: the
// line keeps what was typed around them.
TEST(GameExits, AltKeysTerminalRepliesAndMouseReportsLeaveTheLineAlone) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  game.type("2");
  game.send("\x1bh");                             // Alt+h
  game.send("\x1b]11;rgb:0000/0000/0000\x1b\\");  // a colour reply, ended by ST
  game.send("\x1b]10;rgb:ffff/ffff/ffff\x07");    // ... ended by BEL
  game.send("\x1bP1$r0m\x1b\\");                  // a DCS reply
  game.send("\x1b[M !!");                         // an X10 mouse report
  game.type("51\r");
  ASSERT_TRUE(game.waitFor([](const VtSession& s) {
    return s.rowTrimmed(23) == std::string(CountPrompt) + "251" && s.rowTrimmed(24) == PromptRow &&
           s.cursor().visible;
  }));
}

// The notice of a window too small says what it needs in whatever room
// there is, down to a single cell.
TEST(GameExits, TheSmallWindowNoticeFitsAnyWindow) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  game.resize(5, 20);
  ASSERT_TRUE(game.waitFor([](const VtSession& s) {
    return s.rowTrimmed(1) == "Talverin needs a" && s.rowTrimmed(3) == "80x25." &&
           s.rowTrimmed(5) == "larger.";
  }));
  game.resize(1, 1);
  ASSERT_TRUE(game.waitForRow(1, "!"));
  game.resize(25, 80);
  ASSERT_TRUE(waitForCountPrompt(game));
}

// After a game of one, the count prompt offers the 249 records left.
TEST(GameExits, TheSecondGameOffersTheRecordsStillUnasked) {
  VtSession game(gameOptions());
  ASSERT_NO_FATAL_FAILURE(playOneQuestion(game));
  game.type("y\r");
  ASSERT_TRUE(
      game.waitForText("There are  249  questions available. How many do you want to be asked? "));
}

// NO_COLOR: every cell in the terminal's own colours; bright text in bold.
TEST(GameExits, NoColorKeepsTheTerminalsOwnColours) {
  SessionOptions options = gameOptions();
  options.environment["NO_COLOR"] = "1";
  VtSession game(options);
  ASSERT_NO_FATAL_FAILURE(playOneQuestion(game));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = game.cell(row, column);
      ASSERT_EQ(cell.foreground, defaultColour()) << row << "," << column;
      ASSERT_EQ(cell.background, defaultColour()) << row << "," << column;
    }
  }
  // Bright white on any colour: bold.
  for (int row = 1; row <= 24; ++row) {
    if (game.rowTrimmed(row).starts_with("Sorry! This answer is not correct.")) {
      EXPECT_TRUE(game.cell(row, 1).bold);
    }
  }
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(5s), exitedWith(0));
}

}  // namespace
}  // namespace e2e
