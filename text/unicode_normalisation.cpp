#include "text/unicode_normalisation.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace {

// Hangul syllables compose and decompose by arithmetic, not by table.
constexpr char32_t HangulFirst = 0xAC00;
constexpr char32_t LeadingFirst = 0x1100, VowelFirst = 0x1161, TrailingFirst = 0x11A7;
constexpr char32_t LeadingCount = 19, VowelCount = 21, TrailingCount = 28;
constexpr char32_t SyllablesPerLeading = VowelCount * TrailingCount;
constexpr char32_t HangulCount = LeadingCount * SyllablesPerLeading;
// Every character below U+0300 is a starter in Form C; its UTF-8 begins with a byte below this.
constexpr unsigned char FirstLeadByteToCheck = 0xCC;
constexpr unsigned char FirstDecomposingLeadByte = 0xC3;
// A byte that is not UTF-8 rides through as this plus its value, beyond every code point.
constexpr char32_t BrokenByte = 0x110000;

bool inRanges(std::span<const CodeRange> ranges, char32_t c) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                      [](char32_t v, const CodeRange& r) { return v < r.first; });
  return after != ranges.begin() && c <= std::prev(after)->last;
}

void appendDecomposed(std::vector<char32_t>& out, char32_t c) {
  if (c >= HangulFirst && c < HangulFirst + HangulCount) {
    const char32_t index = c - HangulFirst;
    out.push_back(LeadingFirst + index / SyllablesPerLeading);
    out.push_back(VowelFirst + (index % SyllablesPerLeading) / TrailingCount);
    if (index % TrailingCount != 0) out.push_back(TrailingFirst + index % TrailingCount);
    return;
  }
  const auto table = decompositions();
  const auto found =
      std::lower_bound(table.begin(), table.end(), c,
                       [](const Decomposition& d, char32_t v) { return d.character < v; });
  if (found == table.end() || found->character != c) {
    out.push_back(c);
    return;
  }
  const auto characters = decompositionCharacters().subspan(found->start, found->length);
  out.insert(out.end(), characters.begin(), characters.end());
}

// Decomposes, then puts each run of marks in canonical order (a stable sort by class).
std::vector<char32_t> decomposed(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    // A byte that is not UTF-8 is kept as it is, marked beyond every code point.
    appendDecomposed(
        out, read.valid ? read.character : BrokenByte + static_cast<unsigned char>(text[at]));
    at += read.length;
  }
  for (std::size_t i = 0; i < out.size();) {
    if (combiningClass(out[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < out.size() && combiningClass(out[end]) != 0) ++end;
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(i),
                     out.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
    i = end;
  }
  return out;
}

std::optional<char32_t> composed(char32_t first, char32_t second) {
  if (first >= LeadingFirst && first < LeadingFirst + LeadingCount && second >= VowelFirst &&
      second < VowelFirst + VowelCount) {
    return HangulFirst +
           ((first - LeadingFirst) * VowelCount + (second - VowelFirst)) * TrailingCount;
  }
  if (first >= HangulFirst && first < HangulFirst + HangulCount &&
      (first - HangulFirst) % TrailingCount == 0 && second > TrailingFirst &&
      second < TrailingFirst + TrailingCount) {
    return first + (second - TrailingFirst);
  }
  const auto table = compositions();
  const auto found = std::lower_bound(table.begin(), table.end(), std::pair{first, second},
                                      [](const Composition& c, std::pair<char32_t, char32_t> v) {
                                        return std::pair{c.first, c.second} < v;
                                      });
  if (found == table.end() || found->first != first || found->second != second) {
    return std::nullopt;
  }
  return found->composite;
}

void appendCharacters(std::string& out, const std::vector<char32_t>& characters) {
  for (const char32_t c : characters) {
    if (c >= BrokenByte) {
      out += static_cast<char>(c - BrokenByte);
    } else {
      appendUtf8(out, c);
    }
  }
}

}  // namespace

int combiningClass(char32_t c) {
  if (c < 0x300) return 0;
  const auto table = combiningClasses();
  const auto after =
      std::upper_bound(table.begin(), table.end(), c,
                       [](char32_t v, const CombiningClassRange& r) { return v < r.first; });
  if (after == table.begin() || c > std::prev(after)->last) return 0;
  return std::prev(after)->combiningClass;
}

bool isCombiningMark(char32_t c) { return c >= 0x300 && inRanges(marks(), c); }

bool isWideCharacter(char32_t c) { return c >= 0x1100 && inRanges(wideCharacters(), c); }

bool isSurelyNfc(std::string_view text) {
  // Every character below U+0300 is in Form C and composes with nothing before it; a byte of
  // 0xCC or above begins the UTF-8 of U+0300 or a later character (or is no UTF-8 at all).
  const std::string_view rest = text.substr(printableAsciiPrefix(text));
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return static_cast<unsigned char>(c) < FirstLeadByteToCheck; });
}

std::string toNfc(std::string_view text) {
  if (isSurelyNfc(text)) return std::string(text);
  std::vector<char32_t> characters = decomposed(text);
  // Canonical composition: each mark joins the last starter unless a mark of the same or a
  // higher class stands between them.
  std::size_t starter = 0;
  bool haveStarter = false;
  int lastClass = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    const int cls = c >= BrokenByte ? 0 : combiningClass(c);
    if (haveStarter && (kept == starter + 1 || (lastClass != 0 && lastClass < cls))) {
      if (const auto joined = composed(characters[starter], c)) {
        characters[starter] = *joined;
        continue;
      }
    }
    if (cls == 0) {
      starter = kept;
      haveStarter = c < BrokenByte;
      lastClass = 0;
    } else {
      lastClass = cls;
    }
    characters[kept++] = c;
  }
  characters.resize(kept);
  std::string out;
  out.reserve(text.size());
  appendCharacters(out, characters);
  return out;
}

std::string withoutMarks(std::string_view text) {
  // Below U+00C0 no character decomposes or is a mark; its UTF-8 begins with a byte below 0xC3.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < FirstDecomposingLeadByte;
      })) {
    return std::string(text);
  }
  std::vector<char32_t> characters = decomposed(text);
  std::erase_if(characters, [](char32_t c) { return c < BrokenByte && isCombiningMark(c); });
  std::string out;
  appendCharacters(out, characters);
  return out;
}
