#pragma once

#include <exception>

// Failures are numbered errors, not return codes: a service that refuses an
// argument throws ProgramError, and the entry point turns it into the error
// report followed by the end sequence. Nothing in the quiz catches them.
constexpr int ArgumentOutOfRangeError = 5;
constexpr int ValueTooLargeError = 6;
constexpr int DivisionByZeroError = 11;

struct ProgramError : std::exception {
  ProgramError(int errorNumber, int programPosition)
      : number(errorNumber), position(programPosition) {}
  const char* what() const noexcept override { return "program error"; }
  int number;    // 5, 6 or 11
  int position;  // identifies the place in the program that failed
};

// The break key combination (or the end of keyboard input) was met: the run
// ends through the end sequence, without a report.
struct BreakRequest : std::exception {
  const char* what() const noexcept override { return "break"; }
};
