#pragma once

#include <string>

// The printed form of a number: a sign place, the digits (16 significant
// digits of the exact single-precision value), one trailing space.
// " 250 ", "-3 ", " .5 ", " 5.000000074505806E-002 ".
// An infinity or not-a-number has no printed form: ProgramError 6 at
// PrintNumberErrorPosition (console/error_positions.h).
std::string formatNumber(float value);
