#include "text/cell_width.h"

#include <utf8proc.h>

namespace {

constexpr char32_t FirstPrintableAscii = 0x20;
constexpr char32_t LastAscii = 0x7F;
constexpr char32_t LastCodePoint = 0x10FFFF;

}  // namespace

int cellWidth(char32_t character) {
  if (character <= LastAscii) {
    return character >= FirstPrintableAscii && character < LastAscii ? 1 : NoCell;
  }
  if (character > LastCodePoint) return NoCell;
  const auto code = static_cast<utf8proc_int32_t>(character);
  const utf8proc_property_t* property = utf8proc_get_property(code);
  switch (property->category) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return NoCell;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
      return 0;
    case UTF8PROC_CATEGORY_MC:
      // A spacing vowel sign or visarga advances the cursor by a cell in the terminal's own
      // reckoning, though the library counts it with the marks.
      return 1;
    default:
      break;
  }
  // A vowel or final consonant jamo joins the syllable before it on the terminal's screen, and
  // takes no cell there; the game's cells could not follow it.
  if (property->boundclass == UTF8PROC_BOUNDCLASS_V ||
      property->boundclass == UTF8PROC_BOUNDCLASS_T) {
    return NoCell;
  }
  const int width = utf8proc_charwidth(code);
  return width > 0 ? width : NoCell;
}
