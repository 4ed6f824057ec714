#pragma once

// The cells a terminal gives a character, from the Unicode data of libutf8proc.

// What cellWidth says of a character a cell cannot hold.
constexpr int NoCell = -1;

// 1 for printable ASCII and for the letters, digits, signs and spacing marks beyond it; 2 for the
// East Asian wide and full-width characters and the emoji; 0 for a nonspacing or enclosing mark,
// drawn in the cell of the character before it; NoCell for controls, format characters (direction
// marks, joiners, the soft hyphen), line and paragraph separators, surrogates, private use,
// unassigned code points and the conjoining Hangul vowels and final consonants, which a terminal
// draws joined to the letter before them.
int cellWidth(char32_t character);
