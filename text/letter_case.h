#pragma once

#include <string>
#include <string_view>

// The text case-folded, as Unicode folds it for comparing texts whatever their letter case: every
// capital of every alphabet with letter case made small ("ẞ" and "SS" both "ss", a final sigma a
// sigma). Text that is not valid UTF-8 is left as it is byte by byte.
std::string withSmallLetters(std::string_view text);
