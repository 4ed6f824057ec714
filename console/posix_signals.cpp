#include "console/posix_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace {

// SIGUSR2 only wakes the watcher so that it can end.
constexpr std::array WatchedSignals{SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGWINCH, SIGUSR2};

}  // namespace

SignalWatcher::SignalWatcher() {
  sigemptyset(&watched_);
  for (int signal : WatchedSignals) sigaddset(&watched_, signal);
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
  pthread_kill(watcher_.native_handle(), SIGUSR2);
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

void SignalWatcher::onRepeatedRequest(std::function<void()> onRepeat) {
  std::lock_guard lock(handlerMutex_);
  onRepeat_ = std::move(onRepeat);
  if (requests_ >= 2 && onRepeat_) onRepeat_();
}

void SignalWatcher::treatRequestsAsRepeated() {
  std::lock_guard lock(handlerMutex_);
  requests_ = std::max(requests_, 1);
}

void SignalWatcher::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
}

void SignalWatcher::watch() {
  while (!stopping_) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (signal == SIGUSR2) continue;
    if (signal == SIGWINCH) {
      std::lock_guard lock(handlerMutex_);
      if (onResize_) onResize_();
    } else {
      // Break, stop and hang-up all end the run through the end sequence;
      // once that has begun, another one cuts it short.
      {
        std::lock_guard lock(handlerMutex_);
        ++requests_;
        if (requests_ >= 2 && onRepeat_) onRepeat_();
      }
      breakRequested_ = true;
    }
    wake();
  }
}
