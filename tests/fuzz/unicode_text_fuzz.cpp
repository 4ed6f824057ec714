// Fuzzes the Unicode layer on any bytes: Form C, the text without its marks and the case-folded
// text come back without a crash; every byte that is not UTF-8 is kept, so valid text stays valid
// and the rest stays as long as it was in broken bytes; Form C is stable and canonically the same
// text (the same without marks); the quick check never calls a text Form C that is not; and a
// cell character's width is 0, 1 or 2, a mark's 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "text/cell_width.h"
#include "text/letter_case.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

FUZZ_UNTRACED std::size_t brokenBytes(std::string_view text) {
  std::size_t broken = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    broken += read.valid ? 0 : 1;
    at += read.length;
  }
  return broken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t broken = brokenBytes(text);
  const std::string nfc = toNfc(text);
  fuzzCheck(brokenBytes(nfc) == broken, "Form C keeps every broken byte, and makes none");
  fuzzCheck(toNfc(nfc) == nfc, "Form C is stable");
  if (isSurelyNfc(text)) fuzzCheck(nfc == text, "the quick check is right when it says yes");
  fuzzCheck(withoutMarks(nfc) == withoutMarks(text), "Form C is the same text");
  fuzzCheck(brokenBytes(withSmallLetters(text)) == broken, "folding keeps every broken byte");
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    at += read.length;
    if (!read.valid) continue;
    const int cells = cellWidth(read.character);
    fuzzCheck(cells >= NoCell && cells <= 2, "a width of none, 0, 1 or 2 cells");
    fuzzCheck(isCombiningMark(read.character) == (cells == 0 && read.character > 0x7F),
              "a mark takes no cell");
  }
  return 0;
}
