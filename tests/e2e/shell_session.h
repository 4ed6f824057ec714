#pragma once
// The game as a player starts it: from a real interactive shell with job control, in a pty.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/game_session.h"

namespace e2e {

// A real interactive shell with job control, in which the test starts the game as a player
// would; its prompt is "$ ".
inline SessionOptions interactiveShell() {
  SessionOptions options = gameOptions();
  options.command = {"bash", "--norc", "--noprofile", "-i"};
  options.environment["PS1"] = "$ ";
  options.environment["HISTFILE"] = "/dev/null";
  return options;
}

// The count prompt on row 24, the cursor after it.
inline ::testing::AssertionResult waitForCountPromptIn(
    VtSession& session, std::chrono::milliseconds bound = DefaultTimeout) {
  const std::string promptRow(CountPrompt.substr(0, CountPrompt.size() - 1));
  return session.waitFor(
      [&](const VtSession& s) {
        return s.cursor().visible && s.cursor().row == 24 && s.rowTrimmed(24) == promptRow;
      },
      bound, "the count prompt on row 24");
}

// The one process the shell has started (the game), once it runs; -1 when none came in `bound`.
inline pid_t childOfShell(VtSession& shell,
                          std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  const std::string children =
      "/proc/" + std::to_string(shell.pid()) + "/task/" + std::to_string(shell.pid()) + "/children";
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream list(children);
    long pid = -1;
    if (list >> pid) return static_cast<pid_t>(pid);
    shell.pumpFor(std::chrono::milliseconds(5));
  }
  return -1;
}

// Whether `pid` has ended (and been collected by the shell) within `bound`, reading the
// terminal meanwhile.
inline bool processEnds(VtSession& shell, pid_t pid,
                        std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    if (kill(pid, 0) != 0) return true;
    shell.pumpFor(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace e2e
