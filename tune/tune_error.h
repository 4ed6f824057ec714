#pragma once

#include "errors/program_error.h"

// The program position reported with error 5 for every refusal of the tune player (a bad
// character, a missing or out-of-range argument, a bad embedded reference). All refusals share it:
// the report says which service refused, the error number says why.
constexpr int TunePlayerErrorPosition = 2600;

[[noreturn]] inline void refuseTune() {
  throw ProgramError(ArgumentOutOfRangeError, TunePlayerErrorPosition);
}
