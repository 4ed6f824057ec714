#pragma once

#include <string>
#include <string_view>

// Canonical normalisation of UTF-8 text, so that a text saved decomposed (a letter followed by
// its combining accent, as macOS writes file names and some editors text) shows and compares as
// the same text typed on a keyboard, which sends the composed letter. The Unicode data and the
// algorithms are libutf8proc's.

// The text in Normalisation Form C. Bytes that are not UTF-8 are kept as they are, and nothing
// composes across them.
std::string toNfc(std::string_view text);

// Whether the text is in Form C already (the common case, checked without building a copy); a
// quick answer that may say false for some texts in Form C.
bool isSurelyNfc(std::string_view text);

// The text decomposed, with every nonspacing or enclosing mark left out: "Ésaü" becomes "Esau".
std::string withoutMarks(std::string_view text);

// Whether the character is a nonspacing or enclosing mark, drawn in its base character's cell.
bool isCombiningMark(char32_t character);
// Whether the character is East Asian wide or full-width (or an emoji), drawn in two cells.
bool isWideCharacter(char32_t character);
