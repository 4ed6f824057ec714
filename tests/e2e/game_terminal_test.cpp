// The game's terminal layer in a real pseudo-terminal: keys as terminals
// send them, terminals of other kinds, window sizes, scrolling.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/game_session.h"

namespace e2e {
namespace {

constexpr std::string_view TitleFirstRow = "                    T A L V E R I N";
constexpr std::string_view TitleLastText = "Talverin is made and owned by";
const std::string PromptRow = std::string(CountPrompt.substr(0, CountPrompt.size() - 1));

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The count prompt waits on row 24 with the cursor after it.
::testing::AssertionResult waitForCountPrompt(VtSession& game) {
  return game.waitFor(
      [](const VtSession& s) {
        return s.cursor().visible && s.cursor().row == 24 &&
               s.cursor().column == static_cast<int>(CountPrompt.size()) + 1 &&
               s.rowTrimmed(24) == PromptRow;
      },
      DefaultTimeout, "the count prompt on row 24 with the cursor after it");
}

std::vector<std::string> windowRows(const VtSession& game) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row) rows.push_back(game.row(row));
  return rows;
}

// Types a refused count, then checks that the window moved up by one row,
// the typed line above the new prompt, row 25 untouched.
void refuseCount(VtSession& game, const std::function<void()>& typeLine, std::string_view shown) {
  const std::vector<std::string> before = windowRows(game);
  typeLine();
  const std::string answered = trimmed(std::string(CountPrompt) + std::string(shown));
  ASSERT_TRUE(game.waitFor(
      [&](const VtSession& s) {
        return s.rowTrimmed(23) == answered && s.rowTrimmed(24) == PromptRow && s.cursor().visible;
      },
      DefaultTimeout, "\"" + answered + "\" above a new count prompt"));
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(game.row(row), before[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(game.rowTrimmed(25), "");
  for (int column : {1, 80}) EXPECT_EQ(pcColours(game, 25, column), (std::pair{15, 3}));
}

TEST(GameTerminal, KeysAreReadAsTerminalsSendThem) {
  VtSession game(gameOptions());
  ASSERT_TRUE(waitForCountPrompt(game));
  // Other keys and escape sequences do nothing; a letter beyond ASCII is
  // typed like any other (and ends the number).
  refuseCount(
      game,
      [&] {
        game.type("9");
        game.press(Key::F5);
        game.type("9");
        game.press(Key::Up);
        game.type("9");
        game.send("\x1b[1;5D");  // Ctrl+Left
        game.type("9\xc3\xa9");  // é
        game.type("9");
        for (Key key : {Key::Tab, Key::Delete, Key::Right, Key::Home, Key::PageUp, Key::F12})
          game.press(key);
        game.press(Key::Enter);
      },
      "9999\xc3\xa9"
      "9");
  // Left arrow, Backspace (DEL) and Ctrl+H erase.
  refuseCount(
      game,
      [&] {
        game.type("-567");
        game.press(Key::Left);
        game.send(keys::Backspace);
        game.send(keys::CtrlH);
        game.press(Key::Enter);
      },
      "-");
  // Ctrl+U erases the line, Ctrl+W the last word and the spaces after it;
  // Ctrl+H still erases one character.
  refuseCount(
      game,
      [&] {
        game.type("12");
        game.pressCtrl('u');
        game.type("-7 89  ");
        game.pressCtrl('w');
        game.type("6");
        game.send(keys::CtrlH);
        game.type("5");
        game.press(Key::Enter);
      },
      "-7 5");
  // Escape erases the line; keypad Enter ends it.
  refuseCount(
      game,
      [&] {
        game.type("12");
        ASSERT_TRUE(game.waitForCursor(24, static_cast<int>(CountPrompt.size()) + 3));
        game.press(Key::Escape);
        ASSERT_TRUE(waitForCountPrompt(game));
        game.type("0");
        game.press(Key::KeypadEnter);
      },
      "0");
  refuseCount(
      game, [&] { game.send("300\n"); }, "300");  // LF is Enter too
  // Ctrl+Z hands the terminal back for as long as the run is stopped, and
  // takes it again, redrawn (here at once: nothing in the pseudo-terminal's
  // session can stop it). Keys typed before the hand-over are the game's and
  // go with it, so the next ones wait until the game has its screen again.
  const std::size_t beforeSuspend = game.output().size();
  game.pressCtrl('z');
  ASSERT_TRUE(game.waitFor(
      [&](const VtSession& s) {
        const std::string_view since = std::string_view(s.output()).substr(beforeSuspend);
        const std::size_t left = since.find("\x1b[?1049l");
        return left != std::string_view::npos &&
               since.find("\x1b[?1049h", left) != std::string_view::npos && s.cursor().visible &&
               s.rowTrimmed(24) == PromptRow;
      },
      DefaultTimeout, "the shell's screen and then the game's again"));
  game.type("251");
  game.press(Key::Enter);
  ASSERT_TRUE(game.waitFor([&](const VtSession& s) {
    return s.rowTrimmed(23) == trimmed(std::string(CountPrompt) + "251") &&
           s.rowTrimmed(24) == PromptRow && s.altScreenActive() && s.cursor().visible;
  }));
  game.type("1");
  game.press(Key::KeypadEnter);
  ASSERT_TRUE(game.waitForText("Question # 1"));
}

TEST(GameTerminal, KeysTypedBeforeThePromptAreKept) {
  VtSession game(gameOptions());
  ASSERT_TRUE(game.waitForText(TitleLastText));
  game.type("2\r");
  ASSERT_TRUE(game.waitForText("Question # 1"));
  ASSERT_TRUE(game.waitForText(trimmed(std::string(CountPrompt) + "2")));
}

TEST(GameTerminal, ALargerWindowShowsTheScreenAtItsTopLeft) {
  SessionOptions options = gameOptions();
  options.rows = 30;
  options.columns = 100;
  VtSession game(options);
  ASSERT_TRUE(waitForCountPrompt(game));
  auto checkScreen = [&](const std::string& when, std::string_view firstRow = TitleFirstRow) {
    EXPECT_EQ(game.rowTrimmed(1), firstRow) << when;
    EXPECT_EQ(game.rowTrimmed(24), PromptRow) << when;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(pcColours(game, row, 80).second, 3) << when << " row " << row;
      for (int column = 81; column <= game.columns(); column += 9) {
        EXPECT_EQ(game.cell(row, column).background, defaultColour())
            << when << " " << row << "," << column;
      }
    }
    for (int row = 26; row <= game.rows(); ++row) {
      EXPECT_EQ(game.rowTrimmed(row), "") << when;
      EXPECT_EQ(game.cell(row, 1).background, defaultColour()) << when << " row " << row;
    }
  };
  checkScreen("at the start");

  game.resize(20, 60);
  ASSERT_TRUE(game.waitForText("at least 80 columns by 25 rows"));
  game.resize(27, 90);
  ASSERT_TRUE(waitForCountPrompt(game));
  checkScreen("after growing again");
  // A scroll of the text window keeps the columns beyond the screen clear.
  refuseCount(
      game, [&] { game.type("0\r"); }, "0");
  checkScreen("after a scroll", "                    ---------------");
}

struct TerminalKind {
  const char* term;
  bool colours;
  bool brightByBold;    // 8 colours: bright foregrounds are bold
  bool cornerColoured;  // the bottom-right cell can be written without scrolling
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.term; }

class GameOnTerminalKind : public ::testing::TestWithParam<TerminalKind> {};

// The title screen on a 25x80 terminal of each kind: nothing scrolled (the
// bottom-right cell is part of the cleared screen) and the colours as the
// terminal can show them.
TEST_P(GameOnTerminalKind, TitleScreenIsExactAndNothingScrolls) {
  const TerminalKind& kind = GetParam();
  SessionOptions options = gameOptions();
  options.environment["TERM"] = kind.term;
  VtSession game(options);
  ASSERT_TRUE(game.waitForText(TitleLastText));
  // The rows below the title's last come later in the same frame, and may come in a later read.
  if (kind.colours) {
    EXPECT_TRUE(game.waitFor(
        [](const VtSession& s) { return nearestPcColour(s.cell(25, 79).background) == 3; },
        std::chrono::seconds(5), "row 25 in cyan"))
        << game.dump();
  }
  EXPECT_EQ(game.rowTrimmed(1), TitleFirstRow) << game.dump();
  EXPECT_EQ(game.rowTrimmed(18),
            "3. Enter word answers in lower case, with no period afterwards. Capitalize first");
  EXPECT_EQ(game.rowTrimmed(19), "   letter of names.");
  EXPECT_EQ(game.rowTrimmed(25), "");
  if (!kind.colours) return;
  auto foreground = [&](int row, int column) {
    const Cell cell = game.cell(row, column);
    return nearestPcColour(cell.foreground) + (kind.brightByBold && cell.bold ? 8 : 0);
  };
  EXPECT_EQ(foreground(1, 21), 15);  // the T
  for (const auto& [row, column] : {std::pair{1, 1}, std::pair{1, 21}, std::pair{12, 40},
                                    std::pair{25, 1}, std::pair{25, 79}}) {
    EXPECT_EQ(nearestPcColour(game.cell(row, column).background), 3) << row << "," << column;
  }
  if (kind.cornerColoured) {
    EXPECT_EQ(nearestPcColour(game.cell(25, 80).background), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, GameOnTerminalKind,
    ::testing::Values(TerminalKind{"xterm-256color", true, false, true},
                      TerminalKind{"xterm", true, true, true},
                      TerminalKind{"screen", true, true, true},   // no background erase
                      TerminalKind{"linux", true, true, true},    // no alternate screen
                      TerminalKind{"vt100", false, false, true},  // no colours
                      TerminalKind{"ansi", true, true, false}),  // wraps at once in the last column
    [](const auto& test) {
      std::string name = test.param.term;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace e2e
