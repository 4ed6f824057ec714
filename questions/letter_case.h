#pragma once

#include <string>
#include <string_view>

// The small letter of a capital, for the alphabets with letter case that a question file is
// likely to use: Latin (with the accented letters of Western and Central European languages and
// Vietnamese), Greek, Cyrillic and Armenian. Every other character is itself.
char32_t smallLetter(char32_t character);

// The text with every capital made small, for comparing texts whatever their letter case. Text
// that is not valid UTF-8 is left as it is byte by byte.
std::string withSmallLetters(std::string_view text);
