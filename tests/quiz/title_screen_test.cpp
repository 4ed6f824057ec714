#include "quiz/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_console.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_terminal.h"

namespace {

TEST(TitleScreen, FillsTwentyThreeRowsInBrightWhiteOnCyan) {
  ScriptedTerminal terminal;
  TextConsole console(terminal);
  setTextMode(console);
  setColours(console, 15, 3);
  clearScreen(console);
  showTitleScreen(console);

  const std::vector<std::string> expected{
      "                    T A L V E R I N",
      "                    ---------------",
      "",
      "This game tests your knowledge of the Hebrew Bible.",
      "If you like it, a contribution of $5, or whatever you can afford,",
      "would be appreciated, and will encourage future editions. Send to:",
      "",
      "                  The Talverin Players",
      "                  Post Box 250",
      "                  Hollowmere 00250",
      "",
      "RULES:",
      "------",
      "1. All answers must be one word, spelled correctly.",
      "   (If your spelling is different from ours, you will be counted wrong. Sorry!)",
      "2. If the answer is a number, enter it in numerals.",
      "",
      "3. Enter word answers in lower case, with no period afterwards. Capitalize first",
      "   letter of names.",
      "4. You may copy, change and share this quiz freely under its MIT licence.",
      "   Questions and suggestions are welcome by post at the address above.",
      "   Talverin is made and owned by The Talverin Players.",
      "",
      "",
      "",
  };
  const Screen& screen = terminal.shown();
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(trimmedRowText(screen, row), expected[static_cast<std::size_t>(row - 1)])
        << "row " << row;
    EXPECT_TRUE(rowHasAttribute(screen, row, TextAttribute{15, 3, false})) << "row " << row;
  }
  // Rule 3 fills its first row to the last column; the count prompt goes on row 24.
  EXPECT_EQ(rowText(screen, 18).back(), 't');
  EXPECT_EQ(screen.cursorRow, 24);
  EXPECT_EQ(screen.cursorColumn, 1);
}

}  // namespace
