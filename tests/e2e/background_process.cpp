/*
 * Starts a program with fork and exec in its own process group, and later waits for it, asks after
 * it or ends it. The argument and environment arrays are built before the fork, so the child need
 * not allocate memory. The test process keeps the pid and, when asked for, the read end of an
 * output pipe. Once the end has been collected reaped_ is set, and no further waitpid is made for
 * that pid. runToEnd() puts these pieces together for short-lived tools.
 */
#include "tests/e2e/background_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// How often a bounded wait for a child's end looks again.
constexpr std::chrono::milliseconds ReapPollInterval{5};

struct ExecArguments {
  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

ExecArguments execArguments(const std::vector<std::string>& command,
                            const Environment& environment) {
  ExecArguments a;
  a.storage = command;
  for (const auto& [name, value] : environment) a.storage.push_back(name + "=" + value);
  // Pointers are taken only once storage is complete, because a push_back that reallocates could
  // leave earlier ones dangling. The first command.size() strings go to argv, the rest to envp.
  for (std::size_t i = 0; i < a.storage.size(); ++i) {
    (i < command.size() ? a.argv : a.envp).push_back(a.storage[i].data());
  }
  a.argv.push_back(nullptr);
  a.envp.push_back(nullptr);
  return a;
}

// Only async-signal-safe calls between fork and exec: the test has threads.
[[noreturn]] void runChild(const ExecArguments& a, int logFd, int pipeWrite) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, STDIN_FILENO);
  dup2(pipeWrite >= 0 ? pipeWrite : logFd, STDOUT_FILENO);
  dup2(logFd, STDERR_FILENO);
  // Closes the descriptors from 3 up, so that the program does not inherit files or sockets the
  // test has open.
  syscall(SYS_close_range, 3U, ~0U, 0U);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // Ignored signals and the blocked mask survive exec, so both are reset for the program to start
  // with defaults.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvpe(a.argv[0], a.argv.data(), a.envp.data());
  _exit(127);
}

bool reapWithin(pid_t pid, std::chrono::milliseconds bound, int* status) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid || (got < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(ReapPollInterval);
  }
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command,
                                     const Environment& environment, const std::string& logPath,
                                     bool pipeOutput) {
  const ExecArguments a = execArguments(command, environment);
  const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (logFd < 0) throw std::runtime_error("cannot open " + logPath);
  int pipeFds[2] = {-1, -1};
  if (pipeOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
    close(logFd);
    throw std::runtime_error("pipe2 failed");
  }
  pid_ = fork();
  if (pid_ == 0) runChild(a, logFd, pipeFds[1]);
  close(logFd);
  // The parent's copy of the write end must go, or read() in runToEnd() would never see the end of
  // the output.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (pid_ < 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    throw std::runtime_error("fork failed");
  }
  // Also in the parent, so that a signal sent at once reaches the group.
  setpgid(pid_, pid_);
  output_ = pipeFds[0];
}

BackgroundProcess::~BackgroundProcess() {
  stop();
  if (output_ >= 0) close(output_);
}

int BackgroundProcess::waitForEnd(std::chrono::milliseconds bound) {
  if (reaped_) return -1;
  int status = 0;
  if (!reapWithin(pid_, bound, &status)) return -1;
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool BackgroundProcess::running() {
  if (reaped_) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == pid_ || (got < 0 && errno == ECHILD)) reaped_ = true;
  return !reaped_;
}

void BackgroundProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  // The group may outlive its leader (a server's children): signal it anyway.
  kill(-pid_, SIGTERM);
  // A stopped process acts on SIGTERM only once it is continued.
  kill(-pid_, SIGCONT);
  int status = 0;
  if (reaped_ || reapWithin(pid_, grace, &status)) {
    reaped_ = true;
    kill(-pid_, SIGKILL);
  } else {
    kill(-pid_, SIGKILL);
    reapWithin(pid_, grace, &status);
    reaped_ = true;
  }
  // Makes a second stop(), such as the destructor's, return at once instead of signalling a group
  // id that may have been reused.
  pid_ = -1;
}

std::string runToEnd(const std::vector<std::string>& command, const Environment& environment,
                     std::chrono::milliseconds timeout, bool* ok) {
  BackgroundProcess process(command, environment, "/dev/null", true);
  std::string out;
  const auto deadline = Clock::now() + timeout;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{process.outputFd(), POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(process.outputFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Output can end before the program does, so what is left of the time goes to waiting for the
  // exit, at least 1 ms. If it still runs, the status is -1, ok becomes false and the destructor
  // ends its group.
  const int status = process.waitForEnd(std::max(left, std::chrono::milliseconds(1)));
  if (ok != nullptr) *ok = status == 0;
  return out;
}

}  // namespace e2e
