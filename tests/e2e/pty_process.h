#pragma once
// A program started on the slave side of a new pseudo-terminal, as a shell
// would start it in a terminal window: in a session of its own with the
// terminal as its controlling tty (so Ctrl+C reaches it as SIGINT and closing
// the master hangs it up), standard input, output and error on the terminal,
// default signal dispositions and an empty signal mask.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct rusage;

#include "tests/e2e/tty_modes.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
// The program's whole environment: nothing else is passed on.
using Environment = std::map<std::string, std::string>;

struct ExitStatus {
  bool timedOut = false;  // it had not ended in time and was killed with SIGKILL
  bool exited = false;    // it ended by exit(): `code` holds the status
  int code = -1;
  int signal = 0;  // when not `exited`: the signal that ended it

  bool operator==(const ExitStatus&) const = default;
};
// What a program that called exit(code) in time ends with; for EXPECT_EQ.
inline ExitStatus exitedWith(int code) { return {false, true, code, 0}; }
inline ExitStatus killedBy(int signal) { return {false, false, -1, signal}; }
// "exit status 0", "killed by signal 1 (Hangup)", "timed out, killed by signal 9 (Killed)".
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct SpawnRequest {
  std::vector<std::string> command;  // command[0] is the program, looked up in PATH without a '/'
  Environment environment;
  int rows = 25;
  int columns = 80;
  std::optional<termios> initialModes;      // the kernel's defaults when empty
  std::optional<rlim_t> addressSpaceBytes;  // RLIMIT_AS set just before exec (ulimit -v)
};

class PtyProcess {
 public:
  // Starts the program; throws std::runtime_error when it cannot be started
  // (a program that does not exist, a failed exec).
  explicit PtyProcess(const SpawnRequest& request);
  // Kills the program's process group with SIGKILL if it is still running.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  // When exec succeeded.
  Clock::time_point startTime() const { return startTime_; }
  // The master side, non-blocking; -1 after hangUp().
  int master() const { return master_; }
  // Becomes readable when the program ends (a pidfd); -1 when the kernel has none.
  int exitNotifier() const { return exitNotifier_; }

  // Collects the program's end if it has ended; true once it has.
  bool tryReap();
  bool reaped() const { return reaped_; }
  // Kills the whole process group with SIGKILL and collects the end.
  void killAndReap();
  // Valid once reaped().
  const ExitStatus& status() const { return status_; }

  void sendSignal(int signal) const;
  // Sets the window size; the kernel sends SIGWINCH to the foreground group.
  void resize(int rows, int columns) const;
  // Closes the master: the terminal hangs up, the session gets SIGHUP.
  void hangUp();
  bool hungUp() const { return master_ < 0; }
  // The terminal's modes as they were just before the program started.
  const TtyModes& modesBeforeStart() const { return modesBeforeStart_; }
  // The terminal's current modes; throws std::system_error after hangUp().
  TtyModes modes() const;
  // Writes on the slave side as the program would (the harness's own marks);
  // returns how many bytes the terminal took (0 when its buffer is full).
  std::size_t writeAsProgram(std::string_view bytes) const;
  // CPU time the program has used, all threads, user and system.
  std::chrono::nanoseconds cpuTime() const;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes stay readable after the program ends
  int exitNotifier_ = -1;
  clockid_t cpuClock_{};
  bool haveCpuClock_ = false;
  Clock::time_point startTime_{};
  TtyModes modesBeforeStart_;
  bool reaped_ = false;
  ExitStatus status_;
  std::chrono::nanoseconds cpuTimeAtExit_{0};

  void collect(int waitStatus, const struct rusage& usage);
};

}  // namespace e2e
