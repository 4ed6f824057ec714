#pragma once

#include <optional>
#include <string>
#include <string_view>

// Converts a typed line to a number: 0 for anything that is no number.
// Returns nullopt when the number lies beyond the single-precision range
// (the caller fails with error 6).
std::optional<float> lineToNumber(std::string_view line);

// Converts a typed line to a text: leading spaces dropped, a double-quoted
// text taken between its quotes, otherwise everything up to the first comma.
std::string lineToText(std::string_view line);
