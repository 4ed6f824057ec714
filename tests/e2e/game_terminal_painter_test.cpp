// The game's screen painter against an emulated terminal: whatever the
// console does, the terminal must end up showing exactly the model, on
// terminals with and without the capabilities the painter uses.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "console/screen_painter.h"
#include "console/text_console.h"
#include "console/xterm_controls.h"
#include "errors/program_error.h"
#include "tests/e2e/vt_screen.h"
#include "text/utf8.h"

namespace e2e {
namespace {

struct Variant {
  const char* name;
  ColourDepth depth;
  void (*adjust)(TerminalControls&);
  int rows = 25;
  int columns = 80;
};

void asIs(TerminalControls&) {}
// Like screen: no background-colour erase, no erase of characters.
void withoutErase(TerminalControls& c) {
  c.erasesInBackground = false;
  c.eraseCharacters = nullptr;
}
void withoutScrollRegion(TerminalControls& c) { c.setScrollRegion = nullptr; }
// Terminals that wrap, and scroll, as soon as the last column is written.
void eagerWrapMargins(TerminalControls& c) {
  c.wrapPending = false;
  withoutErase(c);
}
void eagerWrapInsertOne(TerminalControls& c) {
  eagerWrapMargins(c);
  c.autoMarginsOff.clear();
  c.autoMarginsOn.clear();
  c.enterInsertMode.clear();
  c.exitInsertMode.clear();
  c.insertCharacter = "\x1b[@";
}
void eagerWrapInsertMode(TerminalControls& c) {
  eagerWrapMargins(c);
  c.autoMarginsOff.clear();
  c.autoMarginsOn.clear();
  c.insertCharacter.clear();
}

const Variant Variants[] = {
    {"palette", ColourDepth::Palette, asIs},
    {"sixteen", ColourDepth::Sixteen, asIs},
    {"eight", ColourDepth::Eight, asIs},
    {"monochrome", ColourDepth::None, asIs},
    {"noErase", ColourDepth::Palette, withoutErase},
    {"noScrollRegion", ColourDepth::Eight, withoutScrollRegion},
    {"eagerWrapMargins", ColourDepth::Palette, eagerWrapMargins},
    {"eagerWrapInsertOne", ColourDepth::Sixteen, eagerWrapInsertOne},
    {"eagerWrapInsertMode", ColourDepth::Eight, eagerWrapInsertMode},
    {"largerWindow", ColourDepth::Palette, asIs, 30, 100},
    {"largerWindowNoErase", ColourDepth::Sixteen, withoutErase, 27, 81},
};

// A console platform whose every frame goes through the painter into the
// emulator; keys come from a script.
class EmulatedTerminal : public Terminal {
 public:
  explicit EmulatedTerminal(const Variant& variant)
      : screen_(variant.rows, variant.columns), painter_(controlsFor(variant)) {
    painter_.setTerminalSize(variant.rows, variant.columns);
    std::string out;
    painter_.clearTerminal(out);
    screen_.feed(out);
  }
  void present(const Screen& screen) override {
    std::string out;
    painter_.paint(screen, out);
    bytes_ += out.size();
    screen_.feed(out);
  }
  Key waitKey() override {
    if (keys_.empty()) return {KeyKind::EndOfInput, 0};
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool takeBreakRequest() override { return false; }
  void discardPendingKeys() override {}

  void pushKey(Key key) { keys_.push_back(key); }
  const VtScreen& screen() const { return screen_; }
  ScreenPainter& painter() { return painter_; }
  VtScreen& emulator() { return screen_; }

 private:
  static TerminalControls controlsFor(const Variant& variant) {
    TerminalControls controls = xtermControls(variant.depth);
    variant.adjust(controls);
    return controls;
  }
  VtScreen screen_;
  ScreenPainter painter_;
  std::deque<Key> keys_;
  std::size_t bytes_ = 0;
};

// The PC colour the emulator shows a cell's foreground in.
int shownForeground(const Cell& cell, ColourDepth depth) {
  const int colour = nearestPcColour(cell.foreground);
  if (depth == ColourDepth::Eight || depth == ColourDepth::None) {
    return (colour < 0 ? 0 : colour) + (cell.bold ? 8 : 0);
  }
  return colour;
}

// Every cell as the model has it (colours where the depth can show them;
// a blank shows only its background), the cursor, and nothing but defaults
// beyond the 25x80 screen.
::testing::AssertionResult showsModel(const VtScreen& vt, const Screen& model, ColourDepth depth) {
  for (int row = 1; row <= vt.rows(); ++row) {
    for (int column = 1; column <= vt.columns(); ++column) {
      const Cell cell = vt.cell(row, column);
      const std::string where = std::to_string(row) + "," + std::to_string(column);
      if (row > ScreenRows || column > ScreenColumns) {
        if (cell.text != " " || cell.background.kind != CellColour::Kind::Default) {
          return ::testing::AssertionFailure() << "outside the screen at " << where << "\n"
                                               << vt.dump();
        }
        continue;
      }
      const ScreenCell& want = cellAt(model, row, column);
      std::string wanted;
      appendUtf8(wanted, want.character);
      if (cell.text != wanted) {
        return ::testing::AssertionFailure()
               << "character at " << where << ": '" << cell.text << "', not '" << wanted << "'\n"
               << vt.dump();
      }
      if (depth == ColourDepth::None) continue;
      const int background = nearestPcColour(cell.background);
      if (background != want.attribute.backgroundColour) {
        return ::testing::AssertionFailure() << "background at " << where << ": " << background
                                             << ", not " << int{want.attribute.backgroundColour};
      }
      if (want.character == ' ') continue;
      const int foreground = shownForeground(cell, depth);
      if (foreground != want.attribute.foregroundColour || cell.blink != want.attribute.blink) {
        return ::testing::AssertionFailure()
               << "foreground at " << where << ": " << foreground << (cell.blink ? " blink" : "")
               << ", not " << int{want.attribute.foregroundColour}
               << (want.attribute.blink ? " blink" : "");
      }
    }
  }
  const CursorState cursor = vt.cursor();
  if (cursor.visible != model.cursorVisible) {
    return ::testing::AssertionFailure() << "cursor visible " << cursor.visible;
  }
  if (model.cursorVisible &&
      (cursor.row != model.cursorRow || cursor.column != model.cursorColumn)) {
    return ::testing::AssertionFailure()
           << "cursor at " << cursor.row << "," << cursor.column << ", not " << model.cursorRow
           << "," << model.cursorColumn;
  }
  return ::testing::AssertionSuccess();
}

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

class PainterOnEmulator : public ::testing::TestWithParam<Variant> {};

// A random session of everything the console does: texts of every length
// (blank runs, wraps, scrolls), numbers, colour changes, clears, line input
// with edits, and the cursor shown and hidden.
TEST_P(PainterOnEmulator, TheTerminalShowsExactlyTheModel) {
  const Variant& variant = GetParam();
  EmulatedTerminal terminal(variant);
  TextConsole console(terminal);
  std::mt19937 random(1234);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto randomText = [&](int length) {
    std::string text;
    const bool sparse = pick(0, 2) == 0;  // mostly blanks: erase runs
    for (int i = 0; i < length; ++i) {
      text += sparse && pick(0, 9) != 0 ? ' ' : static_cast<char>(pick(32, 126));
    }
    return text;
  };
  setTextMode(console);
  setColours(console, 15, 3);
  clearScreen(console);
  ASSERT_TRUE(showsModel(terminal.screen(), console.screen, variant.depth));
  for (int step = 0; step < 160; ++step) {
    switch (pick(0, 12)) {
      case 0:
      case 1:
        setColours(console, pick(0, 31), pick(0, 7));
        break;
      case 2:
        endLine(console);
        break;
      case 3:
        printNumber(console, static_cast<float>(pick(-5000, 5000)) / 8.0f);
        break;
      case 4:
        if (pick(0, 3) == 0) clearScreen(console);
        break;
      case 5: {
        // A line input: characters, Backspace, Left, Escape, then Enter.
        for (int key = pick(0, 90); key > 0; --key) {
          const int what = pick(0, 12);
          if (what == 0) {
            terminal.pushKey({KeyKind::Backspace, 0});
          } else if (what == 1) {
            terminal.pushKey({KeyKind::LeftArrow, 0});
          } else if (what == 2 && pick(0, 4) == 0) {
            terminal.pushKey({KeyKind::Escape, 0});
          } else {
            // Now and then a letter beyond ASCII, which the terminal gets as UTF-8.
            constexpr char32_t Letters[] = {U'\u00e9', U'\u00dc', U'\u05d0', U'\u0416'};
            terminal.pushKey({KeyKind::Character, pick(0, 5) == 0
                                                      ? Letters[pick(0, 3)]
                                                      : static_cast<char32_t>(pick(32, 126))});
          }
        }
        terminal.pushKey({KeyKind::Enter, 0});
        readText(console);
        break;
      }
      case 6:
        console.screen.cursorVisible = !console.screen.cursorVisible;
        presentScreen(console);
        break;
      default:
        printText(console, randomText(pick(0, pick(0, 1) == 0 ? 12 : 200)));
        break;
    }
    ASSERT_TRUE(showsModel(terminal.screen(), console.screen, variant.depth)) << "step " << step;
  }
}

// The bottom-right cell written on a terminal exactly the screen's size:
// nothing scrolls, whichever way the painter gets it there.
TEST_P(PainterOnEmulator, TheBottomRightCellDoesNotScroll) {
  const Variant& variant = GetParam();
  EmulatedTerminal terminal(variant);
  TextConsole console(terminal);
  setTextMode(console);
  setColours(console, 14, 1);
  clearScreen(console);
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      console.screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]
          .character = static_cast<char32_t>('A' + (row + column) % 26);
    }
  }
  presentScreen(console);
  ASSERT_TRUE(showsModel(terminal.screen(), console.screen, variant.depth));
}

// A new window size: the painter starts from a cleared terminal and shows
// the whole model again.
TEST_P(PainterOnEmulator, AResizedTerminalGetsTheWholeScreenAgain) {
  const Variant& variant = GetParam();
  EmulatedTerminal terminal(variant);
  TextConsole console(terminal);
  setTextMode(console);
  setColours(console, 15, 3);
  clearScreen(console);
  for (int line = 0; line < 30; ++line) {
    setColours(console, line % 16, line % 8);
    printText(console, "line " + std::to_string(line) +
                           std::string(static_cast<std::size_t>(line * 3), '.'));
    endLine(console);
  }
  for (const auto& [rows, columns] : {std::pair{40, 120}, std::pair{25, 80}, std::pair{26, 90}}) {
    terminal.emulator().resize(rows, columns);
    std::string out;
    terminal.painter().setTerminalSize(rows, columns);
    terminal.painter().clearTerminal(out);
    terminal.painter().paint(console.screen, out);
    terminal.emulator().feed(out);
    ASSERT_TRUE(showsModel(terminal.screen(), console.screen, variant.depth))
        << rows << "x" << columns;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PainterOnEmulator, ::testing::ValuesIn(Variants),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
