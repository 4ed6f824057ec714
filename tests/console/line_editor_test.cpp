#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "console_fixture.h"
#include "errors/program_error.h"

namespace {

// Key scripts as strings: printable characters are typed, and
//   \b Backspace   \x1b Escape   \x01 Left arrow   \x02 a key without a code
//   \x15 Ctrl+U    \x17 Ctrl+W    \x04 Ctrl+D
//   \t and \x7f arrive as characters the editor must ignore.
void pushScript(ScriptedTerminal& terminal, std::string_view script) {
  for (const char c : script) {
    switch (c) {
      case '\b':
        terminal.pushBackspace();
        break;
      case '\x1b':
        terminal.pushEscape();
        break;
      case '\x01':
        terminal.pushLeft();
        break;
      case '\x02':
        terminal.pushIgnored();
        break;
      case '\x15':
        terminal.pushKey({KeyKind::EraseLine});
        break;
      case '\x17':
        terminal.pushKey({KeyKind::EraseWord});
        break;
      case '\x04':
        terminal.pushKey({KeyKind::EndOfFile});
        break;
      default:
        terminal.pushKey({KeyKind::Character, static_cast<unsigned char>(c)});
    }
  }
  terminal.pushEnter();
}

TEST_F(ConsoleTest, LineEditorEditsTheTypedLine) {
  const struct {
    const char* script;
    const char* line;
  } cases[] = {
      {"Moses", "Moses"},
      {"abc\b", "ab"},
      {"\b\bx", "x"},  // Backspace on an empty line: the marker stays
      {"abc\x1b", ""},
      {"abc\x1bxy", "xy"},
      {"\x1b", ""},
      {"abc\x01\x01", "a"},  // Left arrow erases like Backspace
      {"a\tb\x7f\x02"
       "c",
       "abc"},  // Tab, Delete and keys without a code do nothing
      // Ctrl+U erases the line as Escape does.
      {"abc\x15xy", "xy"},
      {"\x15", ""},
      // Ctrl+W erases the last word and the spaces after it, one word a press.
      {"Moses Aaron\x17", "Moses "},
      {"Moses Aaron  \x17", "Moses "},
      {"one two\x17\x17", ""},
      {"   \x17x", "x"},
      {" lead\x17", " "},
      {"\x17", ""},
      // Ctrl+D on a line with text changes nothing.
      {"ab\x04"
       "c",
       "abc"},
  };
  for (const auto& c : cases) {
    clearScreen(console);
    pushScript(terminal, c.script);
    readLine(console);
    EXPECT_EQ(console.lineBuffer, c.line) << c.script;
    std::string shown = "? " + std::string(c.line);
    shown.resize(ScreenColumns, ' ');  // erased cells are spaces again
    EXPECT_EQ(rowText(console.screen, 1), shown) << c.script;
    expectCursorAt(2, 1);
  }
}

TEST_F(ConsoleTest, LineBufferHolds255CharactersAndIgnoresMore) {
  pushScript(terminal, std::string(255, 'a') + "b");
  readLine(console);
  EXPECT_EQ(console.lineBuffer, std::string(255, 'a'));
  // "? " and 255 characters: three full rows and 17 cells.
  EXPECT_EQ(row(3), std::string(80, 'a'));
  EXPECT_EQ(row(4), std::string(17, 'a'));
  expectCursorAt(5, 1);
}

// The sound hears of every character key the editor takes, kept or not (a full line ignores it),
// and of no other key.
TEST_F(ConsoleTest, TheTypingHookHearsEveryCharacterKey) {
  int heard = 0;
  console.typing = [&heard] { ++heard; };
  terminal.pushText("ab");
  terminal.pushBackspace();
  terminal.pushIgnored();
  terminal.pushEscape();
  terminal.pushLine("c");
  readLine(console);
  EXPECT_EQ(heard, 3);
  terminal.pushText(std::string(256, 'a'));
  terminal.pushEnter();
  readLine(console);
  EXPECT_EQ(heard, 3 + 256);
}

// A question file's answers may be written in any language: each letter is
// one key, one cell and one character of the buffer, however many bytes its
// UTF-8 takes. Characters that do not take exactly one cell are not typed.
TEST_F(ConsoleTest, LettersBeyondAsciiAreTypedShownAndErasedOneByOne) {
  terminal.pushText("\u00c9sa\u00fc\u05d0");
  terminal.pushBackspace();
  // A combining accent goes in the cell of its letter, a wide letter and an emoji take two cells.
  terminal.pushText("e\u0301\u6f22\U0001F600");
  terminal.pushEnter();
  readLine(console);
  EXPECT_EQ(console.lineBuffer, "\u00c9sa\u00fce\u0301\u6f22\U0001F600");
  EXPECT_EQ(row(1), "? \u00c9sa\u00fce\u0301\u6f22\U0001F600");
  EXPECT_EQ(cellAt(console.screen, 1, 7).marks[0], U'\u0301');
  EXPECT_EQ(cellAt(console.screen, 1, 9).character, WideRightHalf);
  EXPECT_EQ(terminal.waits().back().cursorColumn, 12);
  // Erased one character at a time: the emoji's two cells, the wide letter's, then the accent
  // alone, off its letter.
  terminal.pushText("\u00c9sa\u00fce\u0301\u6f22\U0001F600");
  for (int i = 0; i < 3; ++i) terminal.pushBackspace();
  terminal.pushEnter();
  readLine(console);
  EXPECT_EQ(console.lineBuffer, "\u00c9sa\u00fce");
  EXPECT_EQ(row(2), "? \u00c9sa\u00fce");
  EXPECT_EQ(terminal.waits().back().cursorColumn, 8);
  terminal.pushText("\u0301");  // a mark with no letter to go on is not taken
  terminal.pushEnter();
  readLine(console);
  EXPECT_EQ(console.lineBuffer, "");

  terminal.pushText(std::string(80, 'a'));
  terminal.pushEscape();
  for (int i = 0; i < 256; ++i) terminal.pushText("\u0416");
  terminal.pushEnter();
  readLine(console);
  std::string full;
  for (int i = 0; i < 255; ++i) full += "\u0416";
  EXPECT_EQ(console.lineBuffer, full);  // 255 characters, 510 bytes
  std::string fullRow;
  for (int i = 0; i < 80; ++i) fullRow += "\u0416";
  EXPECT_EQ(row(5), fullRow);
}

TEST_F(ConsoleTest, PrintedTextFitsItsRowByCharacters) {
  printUpToColumn(77);
  printText(console, "\u00c9\u00c9\u00c9\u00c9");  // 4 characters in 8 bytes: they fit
  EXPECT_EQ(row(1), std::string(76, 'a') + "\u00c9\u00c9\u00c9\u00c9");
  expectCursorAt(2, 1);
  printText(console, "\xff");  // a broken sequence shows as '?'
  EXPECT_EQ(row(2), "?");
}

TEST_F(ConsoleTest, TypingWrapsAndBackspaceErasesAcrossTheRowBoundary) {
  pushScript(terminal, std::string(78, 'a') + "Z\b\b");
  readLine(console);
  EXPECT_EQ(console.lineBuffer, std::string(77, 'a'));
  EXPECT_EQ(rowText(console.screen, 1), "? " + std::string(77, 'a') + " ");
  EXPECT_EQ(row(2), "");
  const auto& waits = terminal.waits();
  ASSERT_EQ(waits.size(), 82u);
  EXPECT_EQ(waits[79].cursorRow, 2);  // after "Z": column 2 of row 2
  EXPECT_EQ(waits[79].cursorColumn, 2);
  EXPECT_EQ(waits[80].cursorRow, 2);  // "Z" erased
  EXPECT_EQ(waits[80].cursorColumn, 1);
  EXPECT_EQ(waits[81].cursorRow, 1);  // column 80 of the row above erased
  EXPECT_EQ(waits[81].cursorColumn, 80);
}

// A wide character typed at the last column goes to the next row, leaving that column blank;
// erasing it and then the character before puts the cursor back where each was typed.
TEST_F(ConsoleTest, AWideCharacterThatWrapsIsErasedBackToWhereItWasTyped) {
  terminal.pushText(std::string(77, 'a') + "\u6f22");
  terminal.pushBackspace();
  terminal.pushBackspace();
  terminal.pushEnter();
  readLine(console);
  EXPECT_EQ(console.lineBuffer, std::string(76, 'a'));
  EXPECT_EQ(rowText(console.screen, 1), "? " + std::string(76, 'a') + "  ");
  EXPECT_EQ(row(2), "");
  const auto& waits = terminal.waits();
  ASSERT_EQ(waits.size(), 81u);
  EXPECT_EQ(waits[78].cursorRow, 2);  // after the wide letter: column 3 of row 2
  EXPECT_EQ(waits[78].cursorColumn, 3);
  EXPECT_EQ(waits[79].cursorRow, 1);  // the letter erased: the column it skipped
  EXPECT_EQ(waits[79].cursorColumn, 80);
  EXPECT_EQ(waits[80].cursorRow, 1);  // the last 'a' erased
  EXPECT_EQ(waits[80].cursorColumn, 79);
}

TEST_F(ConsoleTest, TypingPastRow24ScrollsAndBackspaceStillCrossesBack) {
  for (int r = 1; r < 24; ++r) endLine(console);
  pushScript(terminal, std::string(79, 'a') + "\b\b");
  readLine(console);
  EXPECT_EQ(console.lineBuffer, std::string(77, 'a'));
  // The wrap scrolled once; erasing back onto row 23 lets Enter move down
  // without scrolling again.
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(rowText(console.screen, 23), "? " + std::string(77, 'a') + " ");
  EXPECT_EQ(row(24), "");
  EXPECT_TRUE(rowHasAttribute(console.screen, 25, StartColours));
  expectCursorAt(24, 1);
}

TEST_F(ConsoleTest, CursorIsShownOnlyWhileWaitingForKeys) {
  pushScript(terminal, "ab");
  EXPECT_FALSE(console.screen.cursorVisible);
  readText(console);
  ASSERT_EQ(terminal.waits().size(), 3u);
  for (const auto& wait : terminal.waits()) EXPECT_TRUE(wait.cursorVisible);
  EXPECT_EQ(terminal.waits()[0].cursorColumn, 3);  // right after the marker
  EXPECT_FALSE(console.screen.cursorVisible);
  EXPECT_FALSE(terminal.shown().cursorVisible);
  EXPECT_EQ(terminal.breakTestCount(), 3);  // the break is tested at every look
}

TEST_F(ConsoleTest, ReadNumberConvertsTheLine) {
  const struct {
    const char* line;
    float value;
  } cases[] = {{"", 0}, {"  42", 42}, {"&HFFFF", -1}, {"5eggs", 0}};
  for (const auto& c : cases) {
    terminal.pushLine(c.line);
    EXPECT_EQ(readNumber(console), c.value) << c.line;
  }
}

TEST_F(ConsoleTest, ReadNumberBeyondSinglePrecisionFailsWithError6) {
  terminal.pushLine("1E39");
  try {
    readNumber(console);
    ADD_FAILURE();
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number, ValueTooLargeError);
    EXPECT_EQ(error.position, ReadNumberErrorPosition);
  }
}

TEST_F(ConsoleTest, ReadTextConvertsTheLineAndKeysTypedEarlierAreRead) {
  terminal.pushLine("  Moses, Aaron");
  terminal.pushLine("Abihu ");
  EXPECT_EQ(readText(console), "Moses");
  EXPECT_EQ(readText(console), "Abihu ");
  EXPECT_EQ(row(1), "?   Moses, Aaron");
  EXPECT_EQ(row(2), "? Abihu");
}

// Break: tested when printing a text or number and at every look for a key,
// never by endLine or the marker.
TEST_F(ConsoleTest, BreakStopsPrintingAndDiscardsPendingKeys) {
  const struct {
    const char* what;
    void (*print)(TextConsole&);
  } cases[] = {
      {"printText", [](TextConsole& c) { printText(c, "text"); }},
      {"printNumber", [](TextConsole& c) { printNumber(c, 1); }},
      {"printNumber of infinity",
       [](TextConsole& c) { printNumber(c, std::numeric_limits<float>::infinity()); }},
  };
  for (const auto& c : cases) {
    terminal.pushText("typed ahead");
    terminal.requestBreak();
    EXPECT_THROW(c.print(console), BreakRequest) << c.what;
    EXPECT_EQ(terminal.pendingKeys(), 0u) << c.what;
    EXPECT_FALSE(terminal.breakPending()) << c.what;
    expectCursorAt(1, 1);
  }
}

TEST_F(ConsoleTest, EndLineDoesNotTestTheBreak) {
  terminal.requestBreak();
  endLine(console);
  expectCursorAt(2, 1);
  EXPECT_TRUE(terminal.breakPending());
}

TEST_F(ConsoleTest, BreakBeforeALineInputShowsTheMarkerThenStops) {
  terminal.pushLine("typed ahead");
  terminal.requestBreak();
  EXPECT_THROW(readText(console), BreakRequest);
  EXPECT_EQ(row(1), "?");
  EXPECT_TRUE(terminal.waits().empty());
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  EXPECT_FALSE(console.screen.cursorVisible);
}

TEST_F(ConsoleTest, BreakWhileWaitingForKeysDiscardsTheRest) {
  terminal.pushText("ab");
  terminal.pushBreak();
  terminal.pushLine("cd");
  EXPECT_THROW(readText(console), BreakRequest);
  EXPECT_EQ(row(1), "? ab");
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  EXPECT_EQ(terminal.discardCount(), 1);
  EXPECT_FALSE(console.screen.cursorVisible);
}

// Ctrl+D on an empty line is the shell's way out: the run ends as on a break,
// not as when the terminal is gone.
TEST_F(ConsoleTest, CtrlDOnAnEmptyLineEndsTheLineInputAsABreakDoes) {
  terminal.pushText("ab");
  terminal.pushKey({KeyKind::EndOfFile});
  terminal.pushKey({KeyKind::EraseLine});
  terminal.pushKey({KeyKind::EndOfFile});
  terminal.pushLine("cd");
  try {
    readText(console);
    ADD_FAILURE() << "the line input went on";
  } catch (const TerminalClosed&) {
    ADD_FAILURE() << "ended as when the terminal is gone";
  } catch (const BreakRequest&) {
  }
  EXPECT_EQ(row(1), "?");
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  EXPECT_EQ(terminal.discardCount(), 1);
  EXPECT_FALSE(console.screen.cursorVisible);
}

TEST_F(ConsoleTest, EndOfInputEndsTheLineInputLikeABreak) {
  terminal.pushText("ab");
  EXPECT_THROW(readNumber(console), BreakRequest);
  EXPECT_EQ(row(1), "? ab");
}

}  // namespace

namespace {

// A paste of 300 characters and Enter: typed one at a time, only the 255
// keys the line takes bring a frame; arrived at once, one frame shows them
// all. The line is the same either way.
TEST_F(ConsoleTest, KeysCostFramesOnlyWhenTheyChangeTheLine) {
  for (bool pasted : {false, true}) {
    SCOPED_TRACE(pasted ? "arrived at once" : "one at a time");
    terminal.keysReady(pasted);
    terminal.pushText(std::string(300, 'x'));
    terminal.pushIgnored();
    terminal.pushEnter();
    const int before = terminal.presentCount();
    EXPECT_EQ(readText(console), std::string(255, 'x'));
    // The marker's frame, then the keys' frames, then the one after Enter.
    EXPECT_EQ(terminal.presentCount() - before, pasted ? 2 : 1 + 255 + 1);
    EXPECT_EQ(terminal.pendingKeys(), 0u);
  }
}

// A break among keys that have arrived at once still ends the line input.
TEST_F(ConsoleTest, ABreakInABatchEndsTheLineInput) {
  terminal.keysReady(true);
  terminal.pushText("abc");
  terminal.pushBreak();
  terminal.pushLine("def");
  EXPECT_THROW(readText(console), BreakRequest);
  EXPECT_EQ(terminal.pendingKeys(), 0u);  // discarded
}

}  // namespace
