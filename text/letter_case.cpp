#include "text/letter_case.h"

#include <algorithm>

#include "text/unicode_text.h"

std::string withSmallLetters(std::string_view text) {
  // ASCII, the common case (an option's word, a file's name), needs no table.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string small(text);
    for (char& c : small) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return small;
  }
  return mappedByValidRuns(text, UTF8PROC_CASEFOLD);
}
