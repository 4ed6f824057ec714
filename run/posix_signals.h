#pragma once

#include <cstdint>

// The signals that reach a run from outside. A handler may interrupt the game's thread anywhere,
// halfway through a frame or inside the allocator, and may make only the few calls that are
// safe there; so acting on a signal is left to the game's thread, which waits on a pipe beside
// the keyboard and in every wait for the music (PosixTerminal) and stays the one writer to
// the terminal. The handlers keep to what is safe: a flag or a count, and a byte to that pipe.
// What each signal asks for:
// - the break keys (SIGINT from Ctrl+C) count a break request;
// - Ctrl+Z (SIGTSTP) asks for the terminal to be handed back and the run stopped;
// - a window resize (SIGWINCH) asks for a redraw;
// - SIGCONT says the run goes on after a stop, ours or one from outside;
// - every other signal whose default action ends the process (a request to stop, a hang-up,
//   SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...) ends the run at once: the terminal is
//   given back without waiting and the process dies of that signal, so its parent sees why.
// A signal the run was started with ignored stays ignored, SIGINT and SIGTSTP included. The
// faults a thread causes itself (SIGSEGV and the like) are left to the crash handler
// (run/posix_crash_handler.h).
//
// The one instance of the run; it installs the handlers and puts the former ones back.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Becomes readable whenever a signal came; poll it and call take() afterwards.
  int wakeDescriptor() const;

  struct Pending {
    int breaks = 0;          // break requests since the last take
    bool suspend = false;    // Ctrl+Z
    bool resize = false;     // the window changed
    bool continued = false;  // SIGCONT
    int fatal = 0;           // a signal that ends the run, or 0
  };
  // What came since the last call; empties the pipe.
  Pending take();

  // Whether a SIGCONT came that take() has not yet reported. Async-signal-safe.
  bool continuePending() const;

  // Empties the pipe and says whether a signal that ends the run came, leaving the rest for
  // take(): for a wait inside the handling of another signal.
  int drainForFatal();
  // Stops the process by `stop`, so that the shell sees the usual stop: SIGTSTP as Ctrl+Z's
  // default action would, SIGTTOU as the kernel stops a job in the background that sets its
  // terminal's modes. Returns once it is continued, or at once when a signal that ends the run
  // has come. Meanwhile those signals have their default action, so that one that comes between
  // the last look and the stop ends the process at once: a handler would only note it, and the
  // stop would then hold it for a continue that a shell which took the job for running (kill %1
  // just as it stopped) never sends.
  void stopUntilContinued(int stop);

  // Called from the SIGCONT handler itself with the monotonic time it came at, so that the time
  // of a stop from outside is known before any thread runs on. It must be async-signal-safe.
  void onContinue(void (*note)(void* context, std::int64_t monotonicNs), void* context);
};

// Ends the process by `signal` with its default action (a core dump where that is the default).
[[noreturn]] void dieOfSignal(int signal);
