#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/game_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

::testing::AssertionResult waitForCountPrompt(VtSession& game) {
  return game.waitFor([](const VtSession& s) {
    return s.cursor().visible && s.rowTrimmed(24) + " " == std::string(CountPrompt);
  });
}

void expectTerminalGivenBack(VtSession& game, const ExitStatus& status) {
  EXPECT_EQ(status, exitedWith(0));
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
  EXPECT_FALSE(game.altScreenActive());
  EXPECT_TRUE(game.cursor().visible);
}

// Ctrl+C at any moment ends the run through the end sequence; pressed twice,
// the run ends at once. The moments: during the opening tune, at the count
// prompt, while a reward tune plays, and after the play-again answer.
TEST(GameFaults, CtrlCTwiceAtAnyMomentEndsAtOnceWithTheTerminalBack) {
  std::mt19937 random(20261221);
  for (int moment = 0; moment < 4; ++moment) {
    SCOPED_TRACE("moment " + std::to_string(moment));
    VtSession game(gameOptions());
    GameReplay replay;
    ASSERT_TRUE(game.waitForText("T A L V E R I N"));
    if (moment >= 1) {
      ASSERT_TRUE(waitForCountPrompt(game));
    }
    if (moment >= 2) {
      game.type("2\r");
      const QuestionRecord& first = replay.nextQuestion();
      ASSERT_TRUE(game.waitForText(std::string(first.question) + "? "));
      ASSERT_TRUE(game.waitForCursorVisible());
      game.type(std::string(first.answer) + "\r");
      ASSERT_TRUE(game.waitForText("CORRECT ANSWER!"));
    }
    if (moment >= 3) {
      ASSERT_TRUE(game.waitForCursorVisible());
      game.type("x\r");
      ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
      ASSERT_TRUE(game.waitForCursorVisible());
      game.type("n\r");
    }
    game.pumpFor(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    pressCtrlCTwice(game);
    expectTerminalGivenBack(game, game.waitForExit(5s));
  }
}

TEST(GameFaults, ACrashStillGivesTheTerminalBack) {
  const rlimit noCore{0, 0};  // the game inherits it: no core file from this test
  setrlimit(RLIMIT_CORE, &noCore);
  for (int signal : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal));
    VtSession game(gameOptions());
    ASSERT_TRUE(waitForCountPrompt(game));
    game.sendSignal(signal);
    EXPECT_EQ(game.waitForExit(5s), killedBy(signal));
    EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
    EXPECT_FALSE(game.altScreenActive());
    EXPECT_TRUE(game.cursor().visible);
  }
}

TEST(GameFaults, ClosedTerminalEndsTheRun) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  const pid_t pid = game.pid();
  game.hangUp();
  // Nobody is left to hear the rest of the opening tune: the run ends at
  // once, of the hang-up.
  const ExitStatus status = game.waitForExit(30s);
  EXPECT_EQ(status, killedBy(SIGHUP));
  EXPECT_NE(kill(pid, 0), 0);
  // Nothing loops on the dead terminal.
  EXPECT_LT(game.cpuTime(), 2s);
}

TEST(GameFaults, RepeatedResizesLeaveTheScreenAsTheModelHasIt) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  const std::vector<std::string> before = [&] {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(game.row(row));
    return rows;
  }();
  const std::pair<int, int> sizes[] = {{20, 60}, {25, 80},  {10, 100}, {30, 79},
                                       {24, 80}, {40, 120}, {25, 80}};
  for (int round = 0; round < 3; ++round) {
    for (auto [rows, columns] : sizes) {
      game.resize(rows, columns);
      game.pumpFor(20ms);
    }
  }
  game.resize(25, 80);
  ASSERT_TRUE(game.waitFor([&](const VtSession& s) {
    for (int row = 1; row <= 25; ++row) {
      if (s.row(row) != before[static_cast<std::size_t>(row - 1)]) return false;
    }
    return s.cursor().visible && s.cursor().row == 24 && s.cursor().column == 72;
  }));
  EXPECT_EQ(pcColours(game, 1, 1), (std::pair<int, int>{15, 3}));
  game.type("1\r");
  ASSERT_TRUE(game.waitForText("Question # 1"));
  pressCtrlCTwice(game);
  expectTerminalGivenBack(game, game.waitForExit(5s));
}

// A sound device that fails from the start (writes to /dev/full) or goes
// away in the middle (a pipe whose reader quits): the game goes on silently
// with the same timing: the count prompt still waits for the opening tune.
TEST(GameFaults, FailingOrVanishingSoundDeviceKeepsTheTiming) {
  for (int vanish = 0; vanish < 2; ++vanish) {
    SCOPED_TRACE(vanish ? "device vanishes" : "device fails");
    SessionOptions options = gameOptions();
    std::string fifo;
    pid_t reader = -1;
    if (vanish) {
      fifo = "/tmp/talverin-fifo-" + std::to_string(getpid());
      unlink(fifo.c_str());
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      reader = fork();
      if (reader == 0) {
        const int fd = open(fifo.c_str(), O_RDONLY);
        char sink[4096];
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until && read(fd, sink, sizeof sink) > 0) {
        }
        _exit(0);
      }
      useAudioFile(options.environment, fifo);
    } else {
      useAudioFile(options.environment, "/dev/full");
    }
    const auto started = std::chrono::steady_clock::now();
    VtSession game(options);
    ASSERT_TRUE(waitForCountPrompt(game));
    expectCountPromptAfterOpening(started);
    pressCtrlCTwice(game);
    expectTerminalGivenBack(game, game.waitForExit(5s));
    if (reader > 0) {
      int status = 0;
      waitpid(reader, &status, 0);
      unlink(fifo.c_str());
    }
  }
}

}  // namespace
}  // namespace e2e
