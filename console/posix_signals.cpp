#include "console/posix_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The signals whose default action ends the process, but for the faults a
// thread causes itself (left to in-thread handlers): each ends the run at
// once. SIGPIPE is not among them: a sound device that goes away must not
// end the game, so it is ignored. SIGUSR2 also wakes the watcher so that it
// can end.
constexpr std::array FatalSignals{SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};

// Marks the SIGUSR2 with which the destructor wakes the watcher.
constexpr int WakeUpValue = 0x7a1e;

bool startedIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::vector<int> fatalSignals() {
  std::vector<int> signals(FatalSignals.begin(), FatalSignals.end());
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

bool isFatal(int signal) {
  return std::find(FatalSignals.begin(), FatalSignals.end(), signal) != FatalSignals.end() ||
         (signal >= SIGRTMIN && signal <= SIGRTMAX);
}

}  // namespace

void dieOfSignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached for a signal that ends the process; the status says which.
  _exit(128 + signal);
}

SignalWatcher::SignalWatcher() {
  sigemptyset(&watched_);
  for (int signal : {SIGINT, SIGWINCH}) sigaddset(&watched_, signal);
  if (!startedIgnored(SIGTSTP)) sigaddset(&watched_, SIGTSTP);
  for (int signal : fatalSignals()) {
    if (!startedIgnored(signal)) sigaddset(&watched_, signal);
  }
  usr2Ignored_ = startedIgnored(SIGUSR2);
  sigaddset(&watched_, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  watcher_ = std::thread([this] { watch(); });
}

SignalWatcher::~SignalWatcher() {
  stopping_ = true;
  pthread_sigqueue(watcher_.native_handle(), SIGUSR2, sigval{WakeUpValue});
  watcher_.join();
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool SignalWatcher::takeBreakRequest() { return breakRequested_.exchange(false); }

void SignalWatcher::onResize(std::function<void()> onResize) {
  std::lock_guard lock(handlerMutex_);
  onResize_ = std::move(onResize);
}

void SignalWatcher::drainWakeups() {
  std::array<char, 64> sink{};
  while (read(wakeRead_, sink.data(), sink.size()) > 0) {
  }
}

void SignalWatcher::onFirstRequest(std::function<void()> onFirst) {
  std::lock_guard lock(handlerMutex_);
  onFirst_ = std::move(onFirst);
}

void SignalWatcher::onRepeatedRequest(std::function<void()> onRepeat) {
  std::lock_guard lock(handlerMutex_);
  onRepeat_ = std::move(onRepeat);
  if (requests_ >= 2 && onRepeat_) onRepeat_();
}

void SignalWatcher::treatRequestsAsRepeated() {
  std::lock_guard lock(handlerMutex_);
  requests_ = std::max(requests_, 1);
}

void SignalWatcher::onSuspend(std::function<void()> leave, std::function<void()> resume) {
  std::lock_guard lock(handlerMutex_);
  onLeave_ = std::move(leave);
  onResume_ = std::move(resume);
}

void SignalWatcher::onFatalSignal(std::function<void()> giveBack) {
  std::lock_guard lock(handlerMutex_);
  onFatal_ = std::move(giveBack);
}

void SignalWatcher::beforeDying(std::function<void()> last) {
  std::lock_guard lock(handlerMutex_);
  beforeDying_ = std::move(last);
}

void SignalWatcher::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
}

// Ctrl+Z: the shell gets the terminal while the run is stopped. The stop is
// SIGTSTP's own default action, so that the shell sees the usual stop.
void SignalWatcher::suspend() {
  std::lock_guard lock(handlerMutex_);
  if (onLeave_) onLeave_();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);  // stops here until continued
  pthread_sigmask(SIG_BLOCK, &only, nullptr);
  if (onResume_) onResume_();
}

void SignalWatcher::die(int signal) {
  {
    std::lock_guard lock(handlerMutex_);
    if (onFatal_) onFatal_();
    if (beforeDying_) beforeDying_();
  }
  dieOfSignal(signal);
}

void SignalWatcher::watch() {
  while (!stopping_) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&watched_, &info);
    if (signal < 0) continue;
    // The destructor's wake-up comes from this process, queued with its mark.
    const bool ownWakeUp = signal == SIGUSR2 && info.si_code == SI_QUEUE &&
                           info.si_pid == getpid() && info.si_value.sival_int == WakeUpValue;
    if (ownWakeUp || (signal == SIGUSR2 && usr2Ignored_)) continue;
    if (signal == SIGWINCH) {
      std::lock_guard lock(handlerMutex_);
      if (onResize_) onResize_();
    } else if (signal == SIGTSTP) {
      suspend();
    } else if (isFatal(signal)) {
      die(signal);
    } else {
      // Break: the run ends through the end sequence; once that has begun,
      // another one cuts it short.
      {
        std::lock_guard lock(handlerMutex_);
        ++requests_;
        if (requests_ == 1 && onFirst_) onFirst_();
        if (requests_ >= 2 && onRepeat_) onRepeat_();
      }
      breakRequested_ = true;
    }
    wake();
  }
}
