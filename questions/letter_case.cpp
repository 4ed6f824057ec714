#include "questions/letter_case.h"

#include "text/utf8.h"

namespace {

constexpr bool within(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }
constexpr bool isEven(char32_t c) { return c % 2 == 0; }

// Blocks where capitals and small letters alternate, the capital first: on even code points
// (or on odd ones where `capitalOdd`).
struct PairedBlock {
  char32_t low;
  char32_t high;
  bool capitalOdd;
};
constexpr PairedBlock PairedBlocks[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},
    {0x014A, 0x0177, false}, {0x0179, 0x017E, true},  {0x01A0, 0x01A5, false},
    {0x01CD, 0x01DC, true},  {0x01DE, 0x01EF, false}, {0x01F8, 0x021F, false},
    {0x0460, 0x0481, false}, {0x048A, 0x04BF, false}, {0x04D0, 0x04FF, false},
    {0x1E00, 0x1E95, false}, {0x1EA0, 0x1EFF, false},
};

}  // namespace

char32_t smallLetter(char32_t c) {
  if (within(c, 'A', 'Z')) return c + 32;
  if (c < 0xC0) return c;
  if (within(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;  // Latin-1, not the multiplication sign
  if (c == 0x0130) return 'i';                            // capital I with dot above
  if (c == 0x0178) return 0xFF;                           // Y with diaeresis
  for (const PairedBlock& block : PairedBlocks) {
    if (within(c, block.low, block.high)) return isEven(c) != block.capitalOdd ? c + 1 : c;
  }
  // Greek
  if (within(c, 0x0391, 0x03AB) && c != 0x03A2) return c + 32;
  if (c == 0x0386) return 0x03AC;
  if (within(c, 0x0388, 0x038A)) return c + 37;
  if (c == 0x038C) return 0x03CC;
  if (within(c, 0x038E, 0x038F)) return c + 63;
  if (c == 0x03C2) return 0x03C3;  // final sigma compares as sigma
  // Cyrillic
  if (within(c, 0x0400, 0x040F)) return c + 80;
  if (within(c, 0x0410, 0x042F)) return c + 32;
  // Armenian
  if (within(c, 0x0531, 0x0556)) return c + 48;
  return c;
}

std::string withSmallLetters(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    if (read.valid) {
      appendUtf8(result, smallLetter(read.character));
    } else {
      result += text[at];
    }
    at += read.length;
  }
  return result;
}
