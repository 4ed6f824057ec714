#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

// The faults a thread causes itself, and aborts: they cannot wait for the
// signal watcher, so a handler on the thread that met them gives the
// terminal back, then lets the former handler or the default action have it.
inline constexpr std::array CrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// One layer's handler for every crash signal, and the handlers it found
// there, which the crash goes on to and which are put back when it is done.
struct CrashHandlers {
  std::array<struct sigaction, CrashSignals.size()> former{};
};
// Installs `handler` once per crash (SA_RESETHAND), keeping the former ones.
inline void installCrashHandlers(CrashHandlers& handlers, void (*handler)(int)) {
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    sigaction(CrashSignals[i], &action, &handlers.former[i]);
  }
}
// Puts the former handler of `signal` back, or of every crash signal when
// `signal` is 0. Async-signal-safe.
inline void restoreCrashHandlers(const CrashHandlers& handlers, int signal = 0) {
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    if (signal == 0 || CrashSignals[i] == signal) {
      sigaction(CrashSignals[i], &handlers.former[i], nullptr);
    }
  }
}

// Giving the terminal back to the shell, and taking it again, on the paths
// that cannot wait for the game's thread: a crash (from a signal handler), a
// fatal signal, Ctrl+Z (from the signal watcher). Everything they need is
// prepared in advance, and they use only calls a signal handler may make.
//
// How these writes keep out of the game's frames: a terminal takes each
// write() call whole before the next one begins, and the game sends every
// frame with one write() call. The hand-over bytes go through a descriptor
// of their own, opened non-blocking, so they can neither wait for a frame
// being written (they are retried for at most UrgentWriteMs) nor block
// behind a terminal that stopped reading (they are then skipped: the modes
// are still put back). A frame can still be cut short where its write() was
// interrupted; the bytes begin with CAN, which cancels any control sequence
// the terminal has begun, so that they are read from a clean start.

// Saves what giving back and taking again write, and the modes to set; opens
// the descriptor; installs the crash handlers, which give the terminal back
// and then let the crash take its course.
void beginHandOver(std::string_view leave, std::string_view enter, const termios* found,
                   const termios* game);
// The terminal has been given back in order: the crash handlers go, and the
// urgent paths do nothing more.
void endHandOver();
// Whether the hand-over is in force (between begin and end).
bool handOverActive();

// Async-signal-safe: writes the leave bytes (within UrgentWriteMs, or not at
// all), discards the keys not yet read, and sets the modes the run found.
void giveTerminalBackUrgently();
// Async-signal-safe: sets the game's modes again and writes the enter bytes.
void takeTerminalAgainUrgently();
