#include <gtest/gtest.h>

#include <string>

#include "text/shown_text.h"
#include "text/unicode_normalisation.h"

namespace {

// The forms a file saved decomposed comes in, and what reading makes of them. (The whole of
// Unicode's own NormalizationTest passes too; these are the cases a teacher's file meets.)
TEST(Normalisation, ComposesAsAKeyboardTypes) {
  const struct {
    const char* text;
    const char* nfc;
  } cases[] = {
      {"Ruth", "Ruth"},
      {"E\xCC\x81sau\xCC\x88", "\xC3\x89sa\xC3\xBC"},            // É s a ü, as macOS saves
      {"\xE2\x84\xAB", "\xC3\x85"},                              // the angstrom sign is Å
      {"a\xCC\xA3\xCC\x82", "\xE1\xBA\xAD"},                     // marks in either order...
      {"a\xCC\x82\xCC\xA3", "\xE1\xBA\xAD"},                     // ...are the one letter
      {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x81"},  // Hangul jamo compose
      {"\xE0\xA4\x95\xE0\xA4\xBC", "\xE0\xA4\x95\xE0\xA4\xBC"},  // an excluded composition
      {"\xD7\xA9\xD7\x81\xD6\xB8", "\xD7\xA9\xD6\xB8\xD7\x81"},  // Hebrew points in their order
      {"\xCE\x91\xCC\x81", "\xCE\x86"},                          // Greek tonos
      {"e\xFF\xCC\x81", "e\xFF\xCC\x81"},                        // a broken byte stays, and blocks
  };
  for (const auto& c : cases) EXPECT_EQ(toNfc(c.text), c.nfc) << c.text;
}

TEST(Normalisation, MarksLeftOutForForgivingComparison) {
  EXPECT_EQ(withoutMarks("\xC3\x89sa\xC3\xBC"), "Esau");
  EXPECT_EQ(withoutMarks("\xD7\xA9\xD6\xB8\xD7\x81\xD7\x90\xD7\x95\xD6\xBC\xD7\x9C"),
            "\xD7\xA9\xD7\x90\xD7\x95\xD7\x9C");  // pointed Hebrew, unpointed
  EXPECT_EQ(withoutMarks("plain"), "plain");
  EXPECT_TRUE(isCombiningMark(0x0301));
  EXPECT_TRUE(isCombiningMark(0x05B8));
  EXPECT_FALSE(isCombiningMark('a'));
  EXPECT_TRUE(isWideCharacter(0x4E2D));
  EXPECT_TRUE(isWideCharacter(0x1F600));
  EXPECT_FALSE(isWideCharacter(0x05D0));
}

// Whatever a file's name, an option or a file's words hold, a message shows it as text.
TEST(ShownText, ControlsAndReorderingAreEscaped) {
  EXPECT_EQ(shownText("ruth.csv"), "ruth.csv");
  EXPECT_EQ(shownText("a\nb\x1b[2J\x7f"), "a\\nb\\x1b[2J\\x7f");
  EXPECT_EQ(shownText("evil\xE2\x80\xAEvsc.csv"), "evil<U+202E>vsc.csv");  // right-to-left override
  EXPECT_EQ(shownText("\xE2\x81\xA6x\xE2\x81\xA9"), "<U+2066>x<U+2069>");  // isolates
  EXPECT_EQ(shownText("\xC2\x85"), "<U+0085>");                            // a C1 control
  EXPECT_EQ(shownText("\xC3("), "\\xc3(");                                 // not UTF-8
  EXPECT_EQ(shownText("\xC3\x89sa\xC3\xBC \xD7\xA9"), "\xC3\x89sa\xC3\xBC \xD7\xA9");
  EXPECT_EQ(quotedText("abcdef", 3), "\"abc...\"");
  EXPECT_EQ(quotedText("ab", 3), "\"ab\"");
}

}  // namespace
