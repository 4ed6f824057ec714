#pragma once
// A program run the way a script runs it, with no terminal anywhere: standard input from
// /dev/null, standard output and error each into a pipe of its own, in a session of its own
// (so it has no controlling terminal either).

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/pty_process.h"

namespace e2e {

struct PipedRun {
  ExitStatus status;
  std::string out;  // everything it wrote on standard output
  std::string err;  // ... and on standard error
};

// Runs `command` (command[0] looked up in PATH without a '/') with exactly `environment` and
// waits for its end; a program still running after `timeout` is killed and reported timedOut.
// Throws std::system_error when it cannot be started.
PipedRun runPiped(const std::vector<std::string>& command, const Environment& environment,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace e2e
