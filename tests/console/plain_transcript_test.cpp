// The screen as plain lines: what a screen reader hears of a game.
#include "console/plain_transcript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/text_console.h"
#include "tests/support/scripted_terminal.h"

namespace {

// The scripted terminal, writing what it is shown as the plain terminal would.
class TranscribingTerminal : public ScriptedTerminal {
 public:
  void present(const Screen& screen) override {
    ScriptedTerminal::present(screen);
    written += transcript.follow(screen);
  }
  PlainTranscript transcript{true};
  std::string written;
};

struct TranscriptCase {
  const char* what;
  std::function<void(TextConsole&, ScriptedTerminal&)> play;
  std::string written;
};

std::string numberedLines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += "line " + std::to_string(i) + "\n";
  return lines;
}

TEST(PlainTranscript, WritesEachRowOnceAndInOrder) {
  const TranscriptCase cases[] = {
      {"rows and an empty row",
       [](TextConsole& c, ScriptedTerminal&) {
         printText(c, "Hello");
         endLine(c);
         endLine(c);
         printText(c, "World");
       },
       "Hello\n\nWorld"},
      {"colours change nothing but the cells",
       [](TextConsole& c, ScriptedTerminal&) {
         printText(c, "a");
         setColours(c, 14, 4);
         printText(c, "b");
         endLine(c);
       },
       "ab\n"},
      {"a prompt, the answer typed, a character erased",
       [](TextConsole& c, ScriptedTerminal& t) {
         t.pushText("abc");
         t.pushBackspace();
         t.pushLine("d");
         printText(c, "Who");
         readText(c);
         printText(c, "next");
       },
       "Who? abc\b \bd\nnext"},
      {"an empty answer keeps the marker's space",
       [](TextConsole& c, ScriptedTerminal& t) {
         t.pushEnter();
         printText(c, "Q");
         readText(c);
       },
       "Q? \n"},
      {"past the window's last row nothing is lost",
       [](TextConsole& c, ScriptedTerminal&) {
         for (int i = 1; i <= 40; ++i) {
           printText(c, "line " + std::to_string(i));
           endLine(c);
         }
       },
       numberedLines(1, 40)},
      {"a cleared screen starts on a line of its own",
       [](TextConsole& c, ScriptedTerminal&) {
         printText(c, "before");
         clearScreen(c);
         printText(c, "after");
         endLine(c);
       },
       "before\nafter\n"},
      {"a row filled to its last column, then the next",
       [](TextConsole& c, ScriptedTerminal&) {
         printText(c, std::string(80, 'x'));
         printText(c, "y");
         endLine(c);
       },
       std::string(80, 'x') + "\ny\n"},
      {"characters beyond ASCII as UTF-8",
       [](TextConsole& c, ScriptedTerminal&) {
         printText(c, "\u05D0\u05B8 caf\u00E9");
         endLine(c);
       },
       "\u05D0\u05B8 caf\u00E9\n"},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    TranscribingTerminal terminal;
    TextConsole console(terminal);
    clearScreen(console);
    c.play(console, terminal);
    EXPECT_EQ(terminal.written, c.written);
  }
}

TEST(PlainTranscript, TermNamesAPlainTerminal) {
  EXPECT_TRUE(terminalWantsPlainText(nullptr));
  EXPECT_TRUE(terminalWantsPlainText(""));
  EXPECT_TRUE(terminalWantsPlainText("dumb"));
  EXPECT_FALSE(terminalWantsPlainText("xterm-256color"));
  EXPECT_FALSE(terminalWantsPlainText("linux"));
}

}  // namespace
