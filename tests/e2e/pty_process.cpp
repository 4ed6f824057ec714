#include "tests/e2e/pty_process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace e2e {
namespace {

// Descriptors the parent hands to the child are moved at least this high, so
// that none of them is 0, 1 or 2 (which the parent may have closed) and the
// child's dup2 onto 0..3 cannot overwrite one it still needs.
constexpr int FirstHighFd = 10;
// Where the child keeps the pipe that reports a failed exec.
constexpr int ChildErrorFd = 3;

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int moveHigh(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, FirstHighFd);
  const int saved = errno;
  close(fd);
  if (high < 0) {
    errno = saved;
    throwErrno("fcntl(F_DUPFD_CLOEXEC)");
  }
  return high;
}

void closeFrom(int first) {
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) {
    return;
  }
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < (limit > 0 ? limit : 1024); ++fd) {
    close(fd);
  }
}

// Runs in the forked child. The parent may have threads, so only
// async-signal-safe calls are made between fork and exec.
[[noreturn]] void runChild(const char* slaveName, int errorPipe, char* const* argv,
                           char* const* envp, const rlimit* addressSpace) {
  setsid();
  // Opening the slave anew as the leader of a session without a terminal
  // makes it the controlling terminal, and gives the program an open file of
  // its own, so the harness's non-blocking copy does not affect it.
  const int tty = open(slaveName, O_RDWR);
  if (tty >= 0) {
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
  }
  dup2(errorPipe, ChildErrorFd);
  fcntl(ChildErrorFd, F_SETFD, FD_CLOEXEC);
  closeFrom(ChildErrorFd + 1);
  // A test runner started from a script may ignore SIGINT or SIGHUP, and
  // ignored signals survive exec; a program in a terminal expects defaults.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    sigaction(signal, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (addressSpace != nullptr) setrlimit(RLIMIT_AS, addressSpace);
  if (tty >= 0) {
    execvpe(argv[0], argv, envp);
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(ChildErrorFd, &error, sizeof error);
  _exit(127);
}

std::chrono::nanoseconds timevalNanos(const timeval& value) {
  return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.timedOut) {
    out << "timed out, ";
  }
  if (status.exited) {
    return out << "exit status " << status.code;
  }
  if (status.signal != 0) {
    return out << "killed by signal " << status.signal << " (" << strsignal(status.signal) << ")";
  }
  return out << "end unknown";
}

PtyProcess::PtyProcess(const SpawnRequest& request) {
  if (request.command.empty()) {
    throw std::invalid_argument("no command to start");
  }
  // Everything the child needs is laid out before fork.
  std::vector<std::string> argvStrings = request.command;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : request.environment) {
    envStrings.push_back(name + "=" + value);
  }
  std::vector<char*> argv;
  for (std::string& argument : argvStrings) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : envStrings) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  int errorRead = -1;
  try {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
      throwErrno("posix_openpt");
    }
    master_ = moveHigh(master_);
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throwErrno("grantpt/unlockpt");
    }
    char slaveName[128];
    if (ptsname_r(master_, slaveName, sizeof slaveName) != 0) {
      throwErrno("ptsname_r");
    }
    slave_ = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0) {
      throwErrno("open slave");
    }
    slave_ = moveHigh(slave_);
    if (request.initialModes && tcsetattr(slave_, TCSANOW, &*request.initialModes) != 0) {
      throwErrno("tcsetattr");
    }
    resize(request.rows, request.columns);
    modesBeforeStart_ = readTtyModes(slave_);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      throwErrno("pipe2");
    }
    errorRead = moveHigh(pipeFds[0]);
    const int errorWrite = moveHigh(pipeFds[1]);

    const rlimit addressSpace{request.addressSpaceBytes.value_or(RLIM_INFINITY),
                              request.addressSpaceBytes.value_or(RLIM_INFINITY)};
    pid_ = fork();
    if (pid_ == 0) {
      runChild(slaveName, errorWrite, argv.data(), envp.data(),
               request.addressSpaceBytes ? &addressSpace : nullptr);
    }
    close(errorWrite);
    if (pid_ < 0) {
      throwErrno("fork");
    }
    int childError = 0;
    ssize_t got = 0;
    do {
      got = read(errorRead, &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(errorRead);
    errorRead = -1;
    startTime_ = Clock::now();
    if (got > 0) {
      killAndReap();
      throw std::runtime_error("cannot start " + request.command[0] + ": " +
                               std::strerror(childError));
    }
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
      throwErrno("fcntl(O_NONBLOCK)");
    }
    exitNotifier_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    haveCpuClock_ = clock_getcpuclockid(pid_, &cpuClock_) == 0;
  } catch (...) {
    if (errorRead >= 0) {
      close(errorRead);
    }
    if (pid_ > 0 && !reaped_) {
      killAndReap();
    }
    for (int fd : {master_, slave_, exitNotifier_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    throw;
  }
}

PtyProcess::~PtyProcess() {
  if (!reaped_) {
    killAndReap();
  }
  for (int fd : {master_, slave_, exitNotifier_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void PtyProcess::collect(int waitStatus, const struct rusage& usage) {
  reaped_ = true;
  if (WIFEXITED(waitStatus)) {
    status_.exited = true;
    status_.code = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    status_.signal = WTERMSIG(waitStatus);
  }
  cpuTimeAtExit_ = timevalNanos(usage.ru_utime) + timevalNanos(usage.ru_stime);
}

bool PtyProcess::tryReap() {
  if (reaped_) {
    return true;
  }
  int waitStatus = 0;
  struct rusage usage {};
  pid_t got = 0;
  do {
    got = wait4(pid_, &waitStatus, WNOHANG, &usage);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) {
    collect(waitStatus, usage);
  } else if (got < 0) {
    reaped_ = true;  // collected elsewhere; its end cannot be known
  }
  return reaped_;
}

void PtyProcess::killAndReap() {
  if (reaped_) {
    return;
  }
  // The program leads its own process group: this reaches its children too.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int waitStatus = 0;
  struct rusage usage {};
  pid_t got = 0;
  do {
    got = wait4(pid_, &waitStatus, 0, &usage);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) {
    collect(waitStatus, usage);
  }
  reaped_ = true;
}

void PtyProcess::sendSignal(int signal) const {
  if (!reaped_ && kill(pid_, signal) != 0) {
    throwErrno("kill");
  }
}

void PtyProcess::resize(int rows, int columns) const {
  if (master_ < 0) {
    throw std::logic_error("resize after hang-up");
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
    throwErrno("ioctl(TIOCSWINSZ)");
  }
}

void PtyProcess::hangUp() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
}

TtyModes PtyProcess::modes() const {
  if (slave_ < 0) {
    throw std::system_error(EBADF, std::generic_category(), "terminal hung up");
  }
  return readTtyModes(slave_);
}

std::size_t PtyProcess::writeAsProgram(std::string_view bytes) const {
  if (slave_ < 0) {
    return 0;
  }
  const ssize_t written = write(slave_, bytes.data(), bytes.size());
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::chrono::nanoseconds PtyProcess::cpuTime() const {
  if (reaped_ || !haveCpuClock_) {
    return cpuTimeAtExit_;
  }
  timespec now{};
  if (clock_gettime(cpuClock_, &now) != 0) {
    return cpuTimeAtExit_;
  }
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace e2e
