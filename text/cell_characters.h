#pragma once

#include <cstddef>
#include <string_view>

// What the screen's cells hold and the line editor takes, which the question files are held to:
// a question shows only what a cell holds, and an answer must be one a player can type.

// The most characters a typed line holds.
constexpr int LineBufferCapacity = 255;

// The characters a cell holds: 32 to 126, and those beyond ASCII that take one cell; and those
// a cell holds on the character before them (combining marks) or that take two cells (wide).
bool isCellCharacter(char32_t character);
// The cells a text takes: a combining mark none, a wide character two, any other character (and
// each byte of a broken sequence) one.
std::size_t cellCount(std::string_view text);
// What a cell holds for a character: the character itself, or '?' for one
// it cannot hold.
char32_t cellCharacter(char32_t character);
