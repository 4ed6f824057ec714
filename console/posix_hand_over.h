#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "run/crash_signals.h"


// One layer's handler for every crash signal, and the handlers it found
// there, which the crash goes on to and which are put back when it is done.
struct CrashHandlers {
  std::array<struct sigaction, CrashSignals.size()> former{};
};
// Installs `handler` once per crash (SA_RESETHAND), on the alternate stack where one is set up
// (SA_ONSTACK), keeping the former ones.
inline void installCrashHandlers(CrashHandlers& handlers, void (*handler)(int, siginfo_t*, void*)) {
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK | SA_SIGINFO);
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

// Giving the terminal back to the shell, and taking it again: on the game's thread for Ctrl+Z,
// a fatal signal and the end of the run, and from a crash handler. Everything they need is
// prepared in advance, and they use only calls a signal handler may make.
//
// The game writes through a descriptor of its own to the terminal, opened non-blocking, so that
// no write can hold the run when the terminal stops reading (output held with Ctrl+S, a
// terminal that hung): writeToTerminal() waits at most as long as it is told. The hand-over
// bytes begin with CAN, which cancels any control sequence a frame cut short had begun, so that
// they are read from a clean start. The modes are set only while the run is the terminal's
// foreground job: a job in the background that touched them would be stopped by SIGTTOU.

// Saves what giving back and taking again write, and the modes to set; opens the descriptor;
// installs the crash handlers (on a stack of their own, so that even a stack overflow is
// reported), which give the terminal back, say why on stderr and let the crash take its course.
void beginHandOver(std::string_view leave, std::string_view enter, const termios* found,
                   const termios* game);
// The modes to give back and to play in, found anew when the terminal is taken again.
void setHandOverModes(const termios& found, const termios& game);
// The terminal has been given back in order: the crash handlers go.
void endHandOver();
// Whether the hand-over is in force (between begin and end).
bool handOverActive();

// The descriptor the game writes to: the terminal opened non-blocking, or standard output.
int terminalOutput();
// Whether this process's group is the terminal's foreground job. Async-signal-safe.
bool inForeground();
// Writes `bytes` to terminalOutput(), waiting at most `waitMs` in all for the terminal to take
// them (0: no wait at all); returns how many went. Async-signal-safe.
std::size_t writeToTerminal(const char* bytes, std::size_t length, long waitMs);

// Async-signal-safe: writes the leave bytes (waiting at most `waitMs`) and, in the foreground,
// discards the keys not yet read and sets the modes the run found. Output held with Ctrl+S is
// let go for them: the shell must not go on behind the game's screen.
void giveTerminalBack(long waitMs);
// Async-signal-safe: in the foreground, sets the game's modes again and writes the enter bytes.
// False in the background, where nothing is done.
bool takeTerminalAgain(long waitMs);
