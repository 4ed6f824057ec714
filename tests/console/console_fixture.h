#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/text_console.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_terminal.h"

// A console on an in-memory terminal, set up the way the quiz starts:
// bright white on cyan, cleared.
class ConsoleTest : public ::testing::Test {
 protected:
  static constexpr TextAttribute StartColours{15, 3, false};

  void SetUp() override {
    hideKeyLine(console);
    setTextMode(console);
    setWidth(console, 80);
    setColours(console, 15, 3);
    clearScreen(console);
  }

  // Moves the cursor to a column of row 1 by printing letters.
  void printUpToColumn(int column) {
    printText(console, std::string(static_cast<std::size_t>(column - 1), 'a'));
    ASSERT_EQ(console.screen.cursorColumn, column);
  }

  void expectCursorAt(int row, int column) const {
    EXPECT_EQ(console.screen.cursorRow, row);
    EXPECT_EQ(console.screen.cursorColumn, column);
  }

  std::string row(int r) const { return trimmedRowText(console.screen, r); }

  ScriptedTerminal terminal;
  TextConsole console{terminal};
};
