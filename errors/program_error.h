#pragma once

#include <exception>

// Failures are numbered errors, not return codes: a service that refuses an
// argument throws ProgramError, and the entry point turns it into the error
// report followed by the end sequence. The quiz lets them pass on purpose:
// what failed (a tone, a number read or printed, a colour) leaves nothing the
// game could sensibly go on with, and the one report at the top gives every
// failure the same words, its number and its place, and the same end.
constexpr int ArgumentOutOfRangeError = 5;
constexpr int ValueTooLargeError = 6;

struct ProgramError : std::exception {
  ProgramError(int errorNumber, int programPosition)
      : number(errorNumber), position(programPosition) {}
  const char* what() const noexcept override { return "program error"; }
  int number;    // 5 or 6
  int position;  // identifies the place in the program that failed
};

// The break key combination was met: the run ends through the end sequence,
// without a report.
struct BreakRequest : std::exception {
  const char* what() const noexcept override { return "break"; }
};

// The keyboard is gone (the terminal was closed): nobody is left to play
// for, so the run ends at once, as on a hang-up.
struct TerminalClosed : BreakRequest {
  const char* what() const noexcept override { return "terminal closed"; }
};
