#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <cstdio>
#include <map>
#include <string>

#include "text/cell_width.h"

namespace {

constexpr char32_t LastCodePoint = 0x10FFFF;

// Characters whose width the C library reckons otherwise, and why: wide spacing marks, which the
// game gives one cell like every spacing mark, and characters whose East Asian width changed
// between the library's version of Unicode and the C library's.
struct KnownDifference {
  char32_t first;
  char32_t last;
  const char* why;
};
constexpr KnownDifference KnownDifferences[] = {
    {0x302E, 0x302F, "Hangul tone marks: spacing marks the C library draws wide"},
    {0x16FF0, 0x16FF1, "Vietnamese reading marks: spacing marks the C library draws wide"},
    {0x3248, 0x324F, "circled numbers on black squares: ambiguous, wide to the C library"},
    {0x4DC0, 0x4DFF, "hexagram symbols: neutral, wide to the C library"},
};

const char* knownReason(char32_t c) {
  for (const KnownDifference& known : KnownDifferences) {
    if (c >= known.first && c <= known.last) return known.why;
  }
  return nullptr;
}

// Every character the game shows takes, on the terminal, the cells the game's screen gives it:
// the C library's wcwidth (in its own UTF-8 locale) agrees for each, but for the known
// differences above and for characters newer than the C library's Unicode, which it does not
// know at all (-1). The counts are printed for the record.
TEST(CellWidthAgreement, TheCLibrarysWcwidthAgreesOnEveryCharacterTheGameShows) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  const locale_t before = uselocale(utf8);
  std::size_t shown = 0;
  std::size_t unknownToTheCLibrary = 0;
  std::map<std::string, std::size_t> known;
  std::size_t unexplained = 0;
  for (char32_t c = 0; c <= LastCodePoint; ++c) {
    const int ours = cellWidth(c);
    if (ours == NoCell) continue;
    ++shown;
    const int theirs = wcwidth(static_cast<wchar_t>(c));
    if (theirs == ours) continue;
    if (theirs < 0) {
      ++unknownToTheCLibrary;
    } else if (const char* why = knownReason(c)) {
      ++known[why];
    } else if (++unexplained <= 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": the game " << ours
                    << ", wcwidth " << theirs;
    }
  }
  uselocale(before);
  freelocale(utf8);
  EXPECT_EQ(unexplained, 0u);
  std::printf("characters the game shows: %zu; unknown to the C library: %zu\n", shown,
              unknownToTheCLibrary);
  for (const auto& [why, count] : known) std::printf("%zu: %s\n", count, why.c_str());
}

}  // namespace
