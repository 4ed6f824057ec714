#pragma once
// A helper program run beside a test (a sound server, a recorder, a busy
// loop): started in a process group of its own with exactly the environment
// given, its standard input on /dev/null, its output to a file or a pipe, and
// killed with SIGKILL should the test process die first. The destructor stops
// the whole group, so a server's own children go with it.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/pty_process.h"

namespace e2e {

class BackgroundProcess {
 public:
  // Output to `logPath` (appended), or, when `pipeOutput`, standard output to
  // a pipe readable through outputFd() and standard error to `logPath`.
  // Throws std::runtime_error when the program cannot be started.
  BackgroundProcess(const std::vector<std::string>& command, const Environment& environment,
                    const std::string& logPath, bool pipeOutput = false);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The read end of the output pipe, or -1.
  int outputFd() const { return output_; }
  // True while the program has not ended.
  bool running();
  // Waits up to `bound` for the end: the exit code, 128 + the signal that
  // ended it, or -1 if it is still running (or was collected before).
  int waitForEnd(std::chrono::milliseconds bound);
  // SIGTERM to the group, SIGKILL to it after `grace`; collects the end.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;   // also the process group's id
  int output_ = -1;  // read end of the output pipe, when asked for
  bool reaped_ = false;
};

// Runs a program to its end (bounded by `timeout`, then killed) and returns
// what it printed on standard output; `ok` says whether it exited with 0.
std::string runToEnd(const std::vector<std::string>& command, const Environment& environment,
                     std::chrono::milliseconds timeout, bool* ok = nullptr);

}  // namespace e2e
