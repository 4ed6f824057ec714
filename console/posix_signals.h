#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

// The signals that reach a run from outside: the break key combination
// (SIGINT from the terminal's Ctrl+C), a request to stop (SIGTERM, SIGQUIT),
// a hang-up (SIGHUP) and a window resize (SIGWINCH). They are blocked in
// every thread and taken by one watcher thread with sigwait, so that acting
// on them may lock and notify like ordinary code.
class SignalWatcher {
 public:
  // Blocks the signals in the calling thread; create it before any other
  // thread is started so that every thread inherits the mask.
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Tests and clears the break request.
  bool takeBreakRequest();
  // Calls `onResize` on the watcher thread whenever the window size changes,
  // so that the screen follows the window also while the game waits for
  // sound; nullptr stops it.
  void onResize(std::function<void()> onResize);
  // A descriptor that becomes readable whenever a signal arrived; poll it
  // beside the keyboard and call drainWakeups() afterwards.
  int wakeDescriptor() const { return wakeRead_; }
  void drainWakeups();
  // Calls `onRepeat` on the watcher thread for every break or stop request
  // after the first, at once when one came already: a player who asks twice
  // wants out without waiting for the sound to play out. nullptr stops it.
  void onRepeatedRequest(std::function<void()> onRepeat);
  // From now on every request counts as a repeated one: the run is ending.
  void treatRequestsAsRepeated();

 private:
  void watch();
  void wake();

  sigset_t watched_{};
  int wakeRead_ = -1;                        // read end of the self-pipe the watcher writes to
  int wakeWrite_ = -1;                       // write end, non-blocking
  std::atomic<bool> breakRequested_{false};  // set by a signal, cleared by the console
  std::atomic<bool> stopping_{false};        // tells the watcher thread to end
  int requests_ = 0;                         // break and stop requests so far, under handlerMutex_
  std::mutex handlerMutex_;                  // guards the two handlers
  std::function<void()> onRepeat_;           // set once the run is ending
  std::function<void()> onResize_;           // redraws the screen for a new window size
  std::thread watcher_;
};
