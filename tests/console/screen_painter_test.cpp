#include "console/screen_painter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/text_console.h"
#include "tests/support/scripted_terminal.h"

namespace {

// A terminal whose control sequences are readable words in angle brackets,
// so that a test can say exactly what a frame sends.
TerminalControls wordControls() {
  TerminalControls controls;
  controls.depth = ColourDepth::Palette;
  controls.moveCursor = [](int row, int column) {
    return "<" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ">";
  };
  controls.foreground = [](int colour) { return "<f" + std::to_string(colour) + ">"; };
  controls.background = [](int colour) { return "<b" + std::to_string(colour) + ">"; };
  controls.eraseCharacters = [](int cells) { return "<erase" + std::to_string(cells) + ">"; };
  controls.setScrollRegion = [](int top, int bottom) {
    return "<region" + std::to_string(top + 1) + "-" + std::to_string(bottom + 1) + ">";
  };
  controls.resetAttributes = "<reset>";
  controls.bold = "<bold>";
  controls.blink = "<blink>";
  controls.clearScreen = "<clear>";
  controls.scrollForward = "<scroll>";
  controls.cursorLeft = "<left>";
  controls.carriageReturn = "<cr>";
  controls.showCursor = "<show>";
  controls.hideCursor = "<hide>";
  controls.autoMargins = true;
  controls.wrapPending = true;
  controls.erasesInBackground = true;
  return controls;
}

// The quiz's start (cyan, cleared) on a console whose frames go through a
// painter; each test looks at the bytes of the frames that follow.
class PainterTest : public ::testing::Test {
 protected:
  void start(TerminalControls controls = wordControls()) {
    painter.emplace(std::move(controls));
    setTextMode(console);
    setColours(console, 15, 3);
    clearScreen(console);
    frame();
  }

  // The bytes that bring the terminal to the console's screen now.
  std::string frame() {
    std::string out;
    painter->paint(console.screen, out);
    return out;
  }

  ScriptedTerminal terminal;
  TextConsole console{terminal};
  std::optional<ScreenPainter> painter;
};

TEST(PainterPens, ColoursAsTheTerminalNumbersThem) {
  const TextAttribute brownOnBlue{6, 1, false};
  const TextAttribute yellowOnRedBlinking{14, 4, true};
  EXPECT_EQ(penFor(brownOnBlue, ColourDepth::Palette), (TerminalPen{130, 19, false, false}));
  EXPECT_EQ(penFor(brownOnBlue, ColourDepth::Sixteen), (TerminalPen{3, 4, false, false}));
  EXPECT_EQ(penFor(yellowOnRedBlinking, ColourDepth::Sixteen), (TerminalPen{11, 1, false, true}));
  EXPECT_EQ(penFor(yellowOnRedBlinking, ColourDepth::Eight), (TerminalPen{3, 1, true, true}));
  EXPECT_EQ(penFor(yellowOnRedBlinking, ColourDepth::None), (TerminalPen{-1, -1, true, true}));
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColour(ansiColour(pc)), pc);
}

TEST_F(PainterTest, TheFirstFrameClearsInTheScreensColours) {
  painter.emplace(wordControls());
  setTextMode(console);
  setColours(console, 15, 3);
  clearScreen(console);
  EXPECT_EQ(frame(), "<hide><reset><f231><b37><clear>");
  EXPECT_EQ(frame(), "");  // nothing changed: nothing sent, no reset at the end
}

TEST_F(PainterTest, TheEchoOfAKeyIsTheKeyAlone) {
  start();
  printText(console, "How many");
  console.screen.cursorVisible = true;
  EXPECT_EQ(frame(), "How many<show>");  // the clear left the cursor there
  writeCharacter(console.screen, '5');
  EXPECT_EQ(frame(), "5");
  // Backspace: a step back, a space, and the step back again.
  console.screen.cursorColumn -= 1;
  writeCharacter(console.screen, ' ');
  console.screen.cursorColumn -= 1;
  EXPECT_EQ(frame(), "<left> <left>");
  console.screen.cursorVisible = false;
  EXPECT_EQ(frame(), "<hide>");
}

TEST_F(PainterTest, AttributesAreSentOnlyWhenTheyChange) {
  start();
  printText(console, "ab");
  setColours(console, 14, 4);
  printText(console, "cd");
  setColours(console, 30, 4);  // blinking yellow on red
  printText(console, "e");
  setColours(console, 14, 4);
  printText(console, "f");
  EXPECT_EQ(frame(), "ab<f227><b124>cd<blink>e<reset><f227><b124>f");
}

TEST_F(PainterTest, GapsAreWrittenOverWhenCheaperThanAMove) {
  start();
  printText(console, "abcdefghij");
  frame();
  console.screen.cells[0][0].character = 'A';
  console.screen.cells[0][2].character = 'C';
  console.screen.cells[0][9].character = 'J';
  // Back to column 1, over "b" rather than a move, then a move that is no
  // longer than writing "defghi".
  EXPECT_EQ(frame(), "<cr>AbC<1,10>J");
}

// Letters beyond ASCII go out as UTF-8, where the locale says the terminal
// takes it, and as '?' where it does not; the gap written over is the same.
TEST_F(PainterTest, LettersBeyondAsciiAreSentAsTheTerminalTakesThem) {
  for (const bool unicode : {true, false}) {
    TerminalControls controls = wordControls();
    controls.unicode = unicode;
    start(controls);
    printText(console, "s\u00c9a\u00fc");
    EXPECT_EQ(frame(), unicode ? "s\u00c9a\u00fc" : "s?a?");
    console.screen.cells[0][0].character = 'S';
    console.screen.cells[0][2].character = 'A';
    EXPECT_EQ(frame(), unicode ? "<cr>S\u00c9A" : "<cr>S?A") << unicode;
  }
}

TEST_F(PainterTest, LongBlankRunsAreErased) {
  start();
  printText(console, "words");
  frame();
  setColours(console, 15, 0);
  clearScreen(console);
  printText(console, "x");
  // Row 1: the x, then 79 blanks erased in black; rows 2..25 likewise.
  const std::string out = frame();
  EXPECT_EQ(out.rfind("<cr><b16>x<erase79><2,1><erase80>", 0), 0u) << out;
  EXPECT_NE(out.find("<25,1><erase80>"), std::string::npos) << out;
  EXPECT_LT(out.size(), 25u * 20u);
}

TEST_F(PainterTest, ATextWindowThatMovedUpIsScrolledNotRewritten) {
  start();
  for (int row = 1; row <= 24; ++row) {
    printText(console, "line " + std::to_string(row) + " of the text window");
    if (row < 24) endLine(console);
  }
  frame();
  setColours(console, 14, 4);
  endLine(console);
  printText(console, "new");
  EXPECT_EQ(frame(), "<region1-24><24,1><scroll><region1-25><24,1><f227><b124>new<erase77>");
}

TEST_F(PainterTest, TheBottomRightCellNeverScrollsTheTerminal) {
  auto paintCorner = [&](TerminalControls controls) {
    start(std::move(controls));
    console.screen.cells[24][78].character = 'Y';
    console.screen.cells[24][79].character = 'Z';
    return frame();
  };
  // Wrapping only at the next character: written as it is.
  EXPECT_EQ(paintCorner(wordControls()), "<25,79>YZ");
  TerminalControls eager = wordControls();
  eager.wrapPending = false;
  eager.autoMarginsOff = "<margins-off>";
  eager.autoMarginsOn = "<margins-on>";
  EXPECT_EQ(paintCorner(eager), "<25,79>Y<margins-off>Z<margins-on>");
  eager.autoMarginsOff.clear();
  eager.autoMarginsOn.clear();
  eager.insertCharacter = "<insert-one>";
  // Written one cell early, then its neighbour inserted before it.
  EXPECT_EQ(paintCorner(eager), "<25,79>Y<left>Z<left><insert-one>Y");
  eager.insertCharacter.clear();
  eager.enterInsertMode = "<insert>";
  eager.exitInsertMode = "<overwrite>";
  EXPECT_EQ(paintCorner(eager), "<25,79>Y<left>Z<left><insert>Y<overwrite>");
  eager.enterInsertMode.clear();
  EXPECT_EQ(paintCorner(eager), "<25,79>Y");  // no way: the corner is left alone
  TerminalControls noMargins = eager;
  noMargins.autoMargins = false;
  EXPECT_EQ(paintCorner(noMargins), "<25,79>YZ");
}

TEST_F(PainterTest, AfterTheLastColumnTheCursorIsPlacedAgain) {
  start();
  printText(console, std::string(80, 'a'));  // ends in column 80; the cursor wraps
  printText(console, "b");
  console.screen.cursorVisible = true;
  EXPECT_EQ(frame(), std::string(80, 'a') + "<2,1>b<show>");
}

TEST_F(PainterTest, TheNoticeFitsTheWindow) {
  start();
  painter->setTerminalSize(2, 10);
  const std::string lines[] = {"first line is long", "second line", "third"};
  std::string out;
  painter->paintNotice(lines, out);
  // The bottom-right cell only waits to wrap here: it can be written.
  EXPECT_EQ(out, "<reset><clear><1,1>first line<2,1>second lin");
  // Where it would scroll, it is written with the margins off, or not at all.
  TerminalControls scrolling = wordControls();
  scrolling.wrapPending = false;
  TerminalControls marginsOff = scrolling;
  marginsOff.autoMarginsOff = "<nomargins>";
  marginsOff.autoMarginsOn = "<margins>";
  for (const auto& [controls, expected] :
       {std::pair{scrolling, "<hide><reset><clear><1,1>first line<2,1>second li"},
        std::pair{marginsOff,
                  "<hide><reset><clear><1,1>first line<2,1><nomargins>second lin<margins>"}}) {
    ScreenPainter other(controls);
    other.setTerminalSize(2, 10);
    out.clear();
    other.paintNotice(lines, out);
    EXPECT_EQ(out, expected);
  }
  painter->setTerminalSize(2, 10);
  painter->setTerminalSize(25, 80);
  out.clear();
  painter->clearTerminal(out);
  painter->paint(console.screen, out);
  EXPECT_EQ(out, "<reset><clear><f231><b37><clear>");
}

}  // namespace
