#pragma once

#include <string_view>

// Whether the typed answer is the record's answer. Exactly: the same characters, letter case
// and trailing spaces included. Forgiving: letter case and the spaces before and after the
// typed text do not count, for players who find the exact rule harsh.
bool isRightAnswer(std::string_view typed, std::string_view answer, bool forgiving);
