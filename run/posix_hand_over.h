#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

// Giving the terminal back to the shell, and taking it again: on the game's thread for Ctrl+Z,
// a fatal signal and the end of the run, and from the crash handler (run/posix_crash_handler.h),
// on whatever thread crashed. Everything they need is prepared in advance, and they use only
// calls a signal handler may make.
//
// The game writes through a descriptor of its own to the terminal, opened non-blocking, so that
// no write can hold the run when the terminal stops reading (output held with Ctrl+S, a
// terminal that hung): writeToTerminal() waits at most as long as it is told. The hand-over
// bytes begin with CAN, which cancels any control sequence a frame cut short had begun, so that
// they are read from a clean start. The modes are set only while the run is the terminal's
// foreground job: a job in the background that touched them would be stopped by SIGTTOU.

// Saves what giving back and taking again write, and the modes to set; opens the descriptor.
void beginHandOver(std::string_view leave, std::string_view enter, const termios* found,
                   const termios* game);
// The modes to give back and to play in, found anew when the terminal is taken again.
void setHandOverModes(const termios& found, const termios& game);
// The terminal has been given back: a crash from now on leaves it alone. Async-signal-safe.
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
