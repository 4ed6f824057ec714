#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console_fixture.h"
#include "errors/program_error.h"
#include "text/utf8.h"

namespace {

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(ConsoleTest, WrapsAndFitsLinesPrintedFromColumnOne) {
  const std::string t79 = letters(79), t80 = letters(80), t81 = letters(81);
  const struct {
    const std::string& text;
    std::vector<std::string> rows;
    int rowAfterPrint, columnAfterPrint;
  } cases[] = {
      {t79, {t79, "", ""}, 1, 80},
      {t80, {t80, "", ""}, 2, 1},              // ending in column 80 moves to the next row
      {t81, {"", t80, t81.substr(80)}, 3, 2},  // longer than a row: an empty row first
  };
  for (const auto& c : cases) {
    clearScreen(console);
    printText(console, c.text);
    expectCursorAt(c.rowAfterPrint, c.columnAfterPrint);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(row(r), c.rows[static_cast<std::size_t>(r - 1)]);
    endLine(console);
    expectCursorAt(c.rowAfterPrint + 1, 1);
  }
}

TEST_F(ConsoleTest, StartsANewRowWhenTheTextDoesNotFitTheRestOfTheRow) {
  printUpToColumn(77);
  printText(console, "12345");
  EXPECT_EQ(row(1), std::string(76, 'a'));
  EXPECT_EQ(row(2), "12345");
  expectCursorAt(2, 6);

  clearScreen(console);
  printUpToColumn(76);
  printText(console, "12345");
  EXPECT_EQ(row(1), std::string(75, 'a') + "12345");
  expectCursorAt(2, 1);

  clearScreen(console);
  printUpToColumn(77);
  printNumber(console, 250);  // " 250 " needs 5 columns, its spaces included
  EXPECT_EQ(rowText(console.screen, 2).substr(0, 6), " 250  ");
  expectCursorAt(2, 6);
}

TEST_F(ConsoleTest, EmptyTextChangesNothing) {
  printUpToColumn(80);
  printText(console, "");
  expectCursorAt(1, 80);
}

TEST_F(ConsoleTest, PrintsTheQuizLinesAsShown) {
  printText(console, "There are ");
  printNumber(console, 250);
  printText(console, " questions available. How many do you want to be asked");
  EXPECT_THROW(readNumber(console), BreakRequest);  // the script is empty
  EXPECT_EQ(rowText(console.screen, 1).substr(0, 72),
            "There are  250  questions available. How many do you want to be asked?  ");
  ASSERT_EQ(terminal.waits().size(), 1u);
  EXPECT_TRUE(terminal.waits()[0].cursorVisible);
  EXPECT_EQ(terminal.waits()[0].cursorRow, 1);
  EXPECT_EQ(terminal.waits()[0].cursorColumn, 72);

  clearScreen(console);
  printText(console, "You answered ");
  printNumber(console, 3);
  printText(console, "questions correctly, out of ");
  printNumber(console, 5);
  printText(console, " asked.");
  endLine(console);
  EXPECT_EQ(row(1), "You answered  3 questions correctly, out of  5  asked.");
  expectCursorAt(2, 1);
}

TEST_F(ConsoleTest, ALongQuestionStartsOnAFreshRowAndTheMarkerFollowsIt) {
  terminal.pushEnter();
  printText(console, letters(82));
  readText(console);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), letters(80));
  EXPECT_EQ(row(3), "CD?");
  EXPECT_EQ(terminal.waits().at(0).cursorColumn, 5);
}

TEST_F(ConsoleTest, ScrollingBlanksRow24InTheCurrentColoursAndLeavesRow25) {
  for (int r = 1; r <= 24; ++r) {
    setColours(console, r % 16, r % 8);
    printText(console, "row " + std::to_string(r));
    if (r < 24) endLine(console);
  }
  setColours(console, 14, 4);
  endLine(console);
  expectCursorAt(24, 1);
  for (int r = 1; r <= 23; ++r) {
    EXPECT_EQ(row(r), "row " + std::to_string(r + 1));
    EXPECT_EQ(attributeAt(console.screen, r, 1),
              (TextAttribute{static_cast<std::uint8_t>((r + 1) % 16),
                             static_cast<std::uint8_t>((r + 1) % 8), false}));
  }
  EXPECT_EQ(rowText(console.screen, 24), std::string(80, ' '));
  EXPECT_TRUE(rowHasAttribute(console.screen, 24, {14, 4, false}));
  EXPECT_EQ(rowText(console.screen, 25), std::string(80, ' '));
  EXPECT_TRUE(rowHasAttribute(console.screen, 25, StartColours));
}

TEST_F(ConsoleTest, LongTextWrapsAndScrollsWithoutTouchingRow25) {
  const std::string text = letters(80 * 30 + 7);
  printText(console, text);
  expectCursorAt(24, 8);
  EXPECT_EQ(row(23), text.substr(80 * 29, 80));
  EXPECT_EQ(row(24), text.substr(80 * 30));
  EXPECT_EQ(rowText(console.screen, 25), std::string(80, ' '));
}

TEST_F(ConsoleTest, SetColoursSetsOnlyTheCurrentAttribute) {
  const struct {
    int foreground, background;
    TextAttribute attribute;
  } cases[] = {
      {31, 12, {15, 4, true}},  // blinking bright white on red
      {16, 0, {0, 0, true}},   {15, 15, {15, 7, false}},
      {0, 8, {0, 0, false}},   {7, 0, {7, 0, false}},
  };
  printText(console, "x");
  for (const auto& c : cases) {
    setColours(console, c.foreground, c.background);
    EXPECT_EQ(console.screen.current, c.attribute) << c.foreground << "," << c.background;
  }
  EXPECT_EQ(attributeAt(console.screen, 1, 1), StartColours);
}

TEST_F(ConsoleTest, SetColoursRefusesOtherValuesWithError5) {
  setColours(console, 14, 4);
  for (const auto& [foreground, background] : {std::pair{32, 0}, {0, 16}, {-1, 0}, {0, -1}}) {
    try {
      setColours(console, foreground, background);
      ADD_FAILURE() << foreground << "," << background;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number, ArgumentOutOfRangeError);
      EXPECT_EQ(error.position, SetColoursErrorPosition);
    }
  }
  EXPECT_EQ(console.screen.current, (TextAttribute{14, 4, false}));
}

TEST(TextMode, SwitchingClearsToGreyOnBlackOnceOnly) {
  ScriptedTerminal terminal;
  TextConsole console{terminal};
  setColours(console, 15, 3);
  printText(console, "left by the caller");
  setTextMode(console);
  EXPECT_EQ(console.screen.current, (TextAttribute{7, 0, false}));
  for (int r = 1; r <= ScreenRows; ++r) {
    EXPECT_EQ(rowText(console.screen, r), std::string(80, ' '));
    EXPECT_TRUE(rowHasAttribute(console.screen, r, {7, 0, false}));
  }
  EXPECT_EQ(console.screen.cursorRow, 1);
  EXPECT_EQ(console.screen.cursorColumn, 1);

  setColours(console, 15, 3);
  printText(console, "kept");
  setTextMode(console);
  EXPECT_EQ(trimmedRowText(console.screen, 1), "kept");
  EXPECT_EQ(console.screen.current, (TextAttribute{15, 3, false}));
  EXPECT_EQ(console.screen.cursorColumn, 5);
}

TEST_F(ConsoleTest, SetWidthKeeps80AndSelects40) {
  printText(console, "abc");
  setWidth(console, 80);
  EXPECT_EQ(row(1), "abc");
  expectCursorAt(1, 4);

  setWidth(console, 40);
  EXPECT_EQ(row(1), "");
  expectCursorAt(1, 1);
  printText(console, letters(39));
  printText(console, "xy");  // 2 characters, 1 column left: a new row first
  printText(console, letters(38));
  EXPECT_EQ(row(1), letters(39));
  EXPECT_EQ(row(2), "xy" + letters(38));  // wraps at column 40
  expectCursorAt(3, 1);
}

TEST_F(ConsoleTest, SetWidthRefusesOtherValuesWithError5) {
  for (const int columns : {0, 39, 79, 81, -80}) {
    try {
      setWidth(console, static_cast<std::int16_t>(columns));
      ADD_FAILURE() << columns;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number, ArgumentOutOfRangeError);
      EXPECT_EQ(error.position, SetWidthErrorPosition);
    }
  }
  EXPECT_EQ(console.screen.width, 80);
}

TEST_F(ConsoleTest, HideKeyLineLeavesRow25AsItIs) {
  console.screen.cells[24][0].character = 'F';
  hideKeyLine(console);
  EXPECT_EQ(row(25), "F");
}

TEST_F(ConsoleTest, ClearScreenBlanksAllRowsInTheCurrentColours) {
  printText(console, letters(200));
  setColours(console, 14, 4);
  clearScreen(console);
  for (int r = 1; r <= ScreenRows; ++r) {
    EXPECT_EQ(row(r), "");
    EXPECT_TRUE(rowHasAttribute(console.screen, r, {14, 4, false}));
  }
  expectCursorAt(1, 1);
}

TEST_F(ConsoleTest, PrintNumberRefusesNonFiniteValuesWithError6) {
  try {
    printNumber(console, std::numeric_limits<float>::infinity());
    ADD_FAILURE();
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number, ValueTooLargeError);
    EXPECT_EQ(error.position, PrintNumberErrorPosition);
  }
  expectCursorAt(1, 1);
}

TEST_F(ConsoleTest, EveryVisibleChangeIsPresented) {
  const auto expectShown = [&](const char* what) {
    EXPECT_TRUE(terminal.shown().cells == console.screen.cells) << what;
    EXPECT_EQ(terminal.shown().cursorRow, console.screen.cursorRow) << what;
    EXPECT_EQ(terminal.shown().cursorColumn, console.screen.cursorColumn) << what;
  };
  printText(console, "text");
  expectShown("printText");
  printNumber(console, 7);
  expectShown("printNumber");
  endLine(console);
  expectShown("endLine");
  setColours(console, 14, 4);
  clearScreen(console);
  expectShown("clearScreen");
  terminal.pushLine("ab");
  readText(console);
  expectShown("readText");
}

}  // namespace

// A letter of any script takes a cell of its own and a nonspacing mark goes on the letter before
// it; what a cell cannot hold shows as a question mark. No character is both a letter and a mark.
TEST(CellCharacters, LettersTakeACellAndMarksGoOnTheLetterBefore) {
  const struct {
    char32_t character;
    std::size_t cells;  // that a text of the letter "a" and then the character takes
    bool mark;
  } cases[] = {
      {0x09CE, 2, false},  // Bengali khanda ta
      {0x09BD, 2, false},  // Bengali avagraha
      {0x0903, 2, false},  // Devanagari visarga, a spacing sign
      {0x0A01, 1, true},   // Gurmukhi adak bindi
      {0x0C00, 1, true},   // Telugu candrabindu above
      {0x0596, 1, true},   // Hebrew tipcha, a cantillation mark
      {0x4E2D, 3, false},  // wide
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.character));
    EXPECT_TRUE(isCellCharacter(c.character));
    EXPECT_EQ(cellCharacter(c.character), c.character);
    std::string text = "a";
    appendUtf8(text, c.character);
    EXPECT_EQ(cellCount(text), c.cells);
    Screen screen;
    writeCharacter(screen, U'a');
    writeCharacter(screen, c.character);
    EXPECT_EQ(cellAt(screen, 1, 1).marks[0] == c.character, c.mark);
    EXPECT_EQ(screen.cursorColumn, static_cast<int>(c.cells) + 1);
  }
  EXPECT_EQ(cellCharacter(0x0378), U'?');  // unassigned
}
