#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

// The signals that reach a run from outside. They are blocked in every
// thread and taken by one watcher thread with sigwaitinfo, so that acting on
// them may lock and notify like ordinary code, and so that no write of the
// game's thread (one blocked by a terminal that stopped reading, say) can
// keep them out:
// - the break key combination (SIGINT from the terminal's Ctrl+C) sets the
//   break request; the run ends through the end sequence;
// - Ctrl+Z (SIGTSTP) hands the terminal back, stops the run and takes the
//   terminal again when continued;
// - a window resize (SIGWINCH) redraws;
// - every other signal whose default action ends the process (a request to
//   stop, a hang-up, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...)
//   ends the run at once: the terminal is given back, the sound stops, and
//   the process dies of that signal, so that its parent sees why.
// A signal the run was started with ignored stays ignored. The faults a
// thread causes itself (SIGSEGV and the like) cannot wait for a thread and
// are left to in-thread handlers.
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
  // Calls `onFirst` on the watcher thread at the first break request, before
  // the game's thread is woken for it.
  void onFirstRequest(std::function<void()> onFirst);
  // Calls `onRepeat` on the watcher thread for every break request after the
  // first, at once when one came already: a player who asks twice wants out
  // without waiting for the sound to play out. nullptr stops it.
  void onRepeatedRequest(std::function<void()> onRepeat);
  // From now on every request counts as a repeated one: the run is ending.
  void treatRequestsAsRepeated();
  // What Ctrl+Z does on the watcher thread: `leave` before the run stops,
  // `resume` once it is continued. Empty functions: nothing but the stop.
  void onSuspend(std::function<void()> leave, std::function<void()> resume);
  // Called on the watcher thread before the process dies of a signal: first
  // `giveBack` (the terminal), then `last` (the sound). They must neither
  // block for long nor throw; nullptr removes one.
  void onFatalSignal(std::function<void()> giveBack);
  void beforeDying(std::function<void()> last);

 private:
  void watch();
  void wake();
  void suspend();
  [[noreturn]] void die(int signal);

  sigset_t watched_{};
  bool usr2Ignored_ = false;                 // SIGUSR2 came ignored: only the wake-up is taken
  int wakeRead_ = -1;                        // read end of the self-pipe the watcher writes to
  int wakeWrite_ = -1;                       // write end, non-blocking
  std::atomic<bool> breakRequested_{false};  // set by a signal, cleared by the console
  std::atomic<bool> stopping_{false};        // tells the watcher thread to end
  int requests_ = 0;                         // break requests so far, under handlerMutex_
  std::mutex handlerMutex_;                  // guards the handlers below
  std::function<void()> onFirst_;            // shows that the run is ending
  std::function<void()> onRepeat_;           // set once the run is ending
  std::function<void()> onResize_;           // redraws the screen for a new window size
  std::function<void()> onLeave_;            // gives the terminal back for Ctrl+Z
  std::function<void()> onResume_;           // takes it again when continued
  std::function<void()> onFatal_;            // gives the terminal back before a fatal signal
  std::function<void()> beforeDying_;        // then stops the sound
  std::thread watcher_;
};

// Ends the process by `signal` with its default action (a core dump where
// that is the default), from any thread.
[[noreturn]] void dieOfSignal(int signal);
