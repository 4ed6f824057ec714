/*
 * Measures text in screen cells and replaces what a cell cannot hold, relying on cellWidth for
 * both.
 */
#include "text/cell_characters.h"

#include "text/cell_width.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

bool isCellCharacter(char32_t character) { return cellWidth(character) != NoCell; }

std::size_t cellCount(std::string_view text) {
  std::size_t cells = 0;
  for (std::size_t at = 0; at < text.size();) {
    // ASCII, the common case, takes a cell a byte.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++cells;
      ++at;
      continue;
    }
    const Utf8Character read = decodeUtf8(text.substr(at));
    at += read.length;
    if (read.valid && isCombiningMark(read.character)) continue;
    // For example, "e", U+0301 and a wide character take 1 + 0 + 2 = 3 cells, and a control
    // character still counts as one.
    cells += read.valid && isWideCharacter(read.character) ? 2u : 1u;
  }
  return cells;
}

char32_t cellCharacter(char32_t character) { return isCellCharacter(character) ? character : U'?'; }
