#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "text/cell_width.h"
#include "text/shown_text.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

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
      {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA7", "\xEA\xB0\x80\xE1\x86\xA7"},  // U+11A7 stays
      {"\xEA\xB0\x80\xE1\x86\xA7\xCC\x81", "\xEA\xB0\x80\xE1\x86\xA7\xCC\x81"},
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

// The cells a terminal gives each character, the letters of every script included: a spacing
// vowel sign (Mc) takes a cell of its own, a nonspacing mark none, and no character is both.
TEST(CellWidth, FollowsTheCharactersCategoryAndWidth) {
  const struct {
    char32_t character;
    int cells;
  } cases[] = {
      {U'a', 1},        {U'~', 1},          {0x05D0, 1},     // Hebrew alef
      {0x09CE, 1},      {0x09BD, 1},        {0x0903, 1},     // Bengali khanda ta, avagraha; visarga
      {0x0A01, 0},      {0x0C00, 0},        {0x05B8, 0},     // Gurmukhi adak bindi, Telugu, qamats
      {0x0591, 0},      {0x0301, 0},        {0x20DD, 0},     // etnahta, acute, an enclosing circle
      {0x4E2D, 2},      {0x1F600, 2},       {0xAC00, 2},     // CJK, an emoji, a Hangul syllable
      {0x07, NoCell},   {0x7F, NoCell},     {0x85, NoCell},  // controls
      {0xAD, NoCell},   {0x200F, NoCell},   {0x202E, NoCell},  // format characters
      {0x2028, NoCell}, {0xE000, NoCell},   {0xFFFF, NoCell},  // a separator, private use, none
      {0x0378, NoCell}, {0x110000, NoCell},                    // unassigned, beyond Unicode
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellWidth(c.character), c.cells) << std::hex << static_cast<int>(c.character);
    EXPECT_EQ(isCombiningMark(c.character), c.cells == 0) << std::hex << int(c.character);
    EXPECT_EQ(isWideCharacter(c.character), c.cells == 2) << std::hex << int(c.character);
  }
}

// Whatever a file's name, an option or a file's words hold, a message shows it as text.
// The runs are taken many bytes at a time: each byte that may end one is tried at every place in
// a text longer than several of those steps, and at places far into a long one (whose line feeds
// are summed on the way now and then), against the runs taken a byte at a time.
TEST(PlainRuns, EndWhereTheTextStopsBeingPlain) {
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  const auto runOf = [](const std::string& text, auto inRun) {
    std::size_t length = 0;
    while (length < text.size() && inRun(text[length])) ++length;
    return length;
  };
  std::vector<std::pair<std::size_t, std::size_t>> places;  // a text's size, a place in it
  for (std::size_t at = 0; at < 12; ++at) places.emplace_back(12, at);
  for (std::size_t at = 0; at < 40; ++at) places.emplace_back(40, at);
  for (const std::size_t at : {0u, 4095u, 4096u, 8127u, 8128u, 8129u, 12345u, 19999u}) {
    places.emplace_back(20000, at);
  }
  for (const char end : {'\x00', '\t', '\r', '\x1f', '\x7f', '\x80', '\xc3', '\xff', ','}) {
    for (const auto& [size, at] : places) {
      std::string text(size, 'a');
      for (std::size_t feed = 3; feed < size; feed += 7) text[feed] = '\n';
      text[at] = end;
      EXPECT_EQ(printableAsciiPrefix(text), runOf(text, printable)) << at;
      EXPECT_EQ(printableAsciiPrefixBefore(text, ','),
                runOf(text, [&](char c) { return printable(c) && c != ','; }))
          << at;
      const std::size_t lines = runOf(text, [&](char c) { return printable(c) || c == '\n'; });
      const PlainRun run = printableAsciiLines(text);
      EXPECT_EQ(run.length, lines) << int(end) << " at " << at;
      EXPECT_EQ(run.lineFeeds,
                static_cast<std::size_t>(std::count(text.data(), text.data() + lines, '\n')))
          << int(end) << " at " << at;
    }
  }
  // Nothing but line feeds: more in each place of a step than a byte counts.
  EXPECT_EQ(printableAsciiLines(std::string(20000, '\n')).lineFeeds, 20000u);
}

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
