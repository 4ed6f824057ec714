#include "text/unicode_normalisation.h"

#include <utf8proc.h>

#include <algorithm>

#include "text/cell_width.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace {

// Every character below U+0300 is a starter in Form C; its UTF-8 begins with a byte below this.
constexpr unsigned char FirstLeadByteToCheck = 0xCC;
// Below U+00C0 no character decomposes or is a mark; its UTF-8 begins with a byte below this.
constexpr unsigned char FirstDecomposingLeadByte = 0xC3;

// Stable: a text in Form C by this version of Unicode stays in it by any later one.
constexpr auto Composed = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
constexpr auto Decomposed = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);

bool allBytesBelow(std::string_view text, unsigned char limit) {
  return std::all_of(text.begin(), text.end(),
                     [limit](char c) { return static_cast<unsigned char>(c) < limit; });
}

}  // namespace

bool isCombiningMark(char32_t c) { return c > 0x7F && cellWidth(c) == 0; }

bool isWideCharacter(char32_t c) { return c > 0x7F && cellWidth(c) == 2; }

bool isSurelyNfc(std::string_view text) {
  // Every character below U+0300 is in Form C and composes with nothing before it; a byte of
  // 0xCC or above begins the UTF-8 of U+0300 or a later character (or is no UTF-8 at all).
  return allBytesBelow(text.substr(printableAsciiPrefix(text)), FirstLeadByteToCheck);
}

std::string toNfc(std::string_view text) {
  if (isSurelyNfc(text)) return std::string(text);
  return mappedByValidRuns(text, Composed);
}

std::string withoutMarks(std::string_view text) {
  if (allBytesBelow(text, FirstDecomposingLeadByte)) return std::string(text);
  const std::string decomposed = mappedByValidRuns(text, Decomposed);
  std::string out;
  out.reserve(decomposed.size());
  for (std::size_t at = 0; at < decomposed.size();) {
    const Utf8Character read = decodeUtf8(std::string_view(decomposed).substr(at));
    if (!read.valid || !isCombiningMark(read.character)) out.append(decomposed, at, read.length);
    at += read.length;
  }
  return out;
}
