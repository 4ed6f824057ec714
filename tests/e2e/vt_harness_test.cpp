// Tests of the end-to-end harness itself: the emulated screen, the
// pseudo-terminal, and the waits, against the stand-in program and a shell.
#include <gtest/gtest.h>
#include <vterm_keycodes.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/vt_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

SessionOptions standIn(Environment environment = defaultEnvironment()) {
  SessionOptions options;
  options.command = {VT_STAND_IN_PATH};
  options.environment = std::move(environment);
  return options;
}

// Names each case of a table after its `name` field, in test names and
// in gtest's printout of the parameter.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}
template <typename Case>
void printCase(const Case& c, std::ostream* out) {
  *out << c.name;
}

SessionOptions shell(const std::string& script) {
  SessionOptions options;
  options.command = {"/bin/sh", "-c", script};
  return options;
}

// ---- The emulated screen on its own ----

struct PenCase {
  const char* name;
  const char* bytes;  // written before "X" at row 1 column 1
  CellColour foreground;
  CellColour background;
  bool bold;
  bool blink;
};
void PrintTo(const PenCase& c, std::ostream* out) { printCase(c, out); }

class ScreenPenTest : public ::testing::TestWithParam<PenCase> {};

TEST_P(ScreenPenTest, CellTakesThePenItWasWrittenWith) {
  const PenCase& pen = GetParam();
  VtScreen screen(25, 80);
  screen.feed(pen.bytes);
  screen.feed("X");
  const Cell cell = screen.cell(1, 1);
  EXPECT_EQ(cell.text, "X");
  EXPECT_EQ(cell.foreground, pen.foreground);
  EXPECT_EQ(cell.background, pen.background);
  EXPECT_EQ(cell.bold, pen.bold);
  EXPECT_EQ(cell.blink, pen.blink);
  EXPECT_EQ(screen.cell(1, 2).text, " ");
}

INSTANTIATE_TEST_SUITE_P(
    Sgr, ScreenPenTest,
    ::testing::Values(
        PenCase{"Default", "", defaultColour(), defaultColour(), false, false},
        PenCase{"Ansi", "\x1b[31;46m", paletteColour(1), paletteColour(6), false, false},
        PenCase{"Bright", "\x1b[97;1m", paletteColour(15), defaultColour(), true, false},
        PenCase{"Palette", "\x1b[38;5;231;48;5;37m", paletteColour(231), paletteColour(37), false,
                false},
        PenCase{"Direct", "\x1b[38;2;170;85;0m", rgbColour(170, 85, 0), defaultColour(), false,
                false},
        PenCase{"Blink", "\x1b[5;33m", paletteColour(3), defaultColour(), false, true},
        PenCase{"ResetAfter", "\x1b[31;5m\x1b[0m", defaultColour(), defaultColour(), false, false}),
    caseName<PenCase>);

TEST(VtScreen, TracksCursorVisibilityAndAlternateScreen) {
  VtScreen screen(25, 80);
  screen.feed("shell prompt");
  EXPECT_TRUE(screen.cursor().visible);
  screen.feed("\x1b[?1049h\x1b[?25l\x1b[3;7Hgame");
  EXPECT_TRUE(screen.altScreenActive());
  EXPECT_EQ(screen.cursor(), (CursorState{3, 11, false}));
  EXPECT_EQ(screen.rowTextTrimmed(3), "      game");
  screen.feed("\x1b[?25h\x1b[?1049l");
  EXPECT_FALSE(screen.altScreenActive());
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.rowTextTrimmed(1), "shell prompt");
}

TEST(VtScreen, KeysFollowTheModesTheProgramSet) {
  VtScreen screen(25, 80);
  std::string sent;
  screen.setReplyHandler([&](std::string_view bytes) { sent += bytes; });
  screen.pressKey(VTERM_KEY_LEFT, VTERM_MOD_NONE);
  screen.feed("\x1b[?1h");  // keypad transmit mode, as ncurses' keypad() asks
  screen.pressKey(VTERM_KEY_LEFT, VTERM_MOD_NONE);
  screen.pressKey(VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  screen.pressKey(VTERM_KEY_ENTER, VTERM_MOD_NONE);
  screen.pressCharacter('c', VTERM_MOD_CTRL);
  EXPECT_EQ(sent, "\x1b[D\x1bOD\x7f\r\x03");
}

TEST(VtScreen, DumpShowsEveryRowBetweenMarks) {
  VtScreen screen(25, 80);
  screen.feed("first\r\nsecond");
  const std::string dump = screen.dump();
  EXPECT_NE(dump.find(" 1|first" + std::string(75, ' ') + "|\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" 2|second"), std::string::npos) << dump;
  EXPECT_NE(dump.find("25|"), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursor at row 2 column 7 (shown)"), std::string::npos) << dump;
}

// ---- PC colour numbers ----

TEST(NearestPcColour, MapsTerminalColoursToPcNumbers) {
  struct Case {
    CellColour colour;
    int pc;
  };
  const Case cases[] = {
      {defaultColour(), -1},         {paletteColour(0), 0},
      {paletteColour(1), 4},         {paletteColour(3), 6},
      {paletteColour(4), 1},         {paletteColour(6), 3},
      {paletteColour(9), 12},        {paletteColour(14), 11},
      {paletteColour(15), 15},       {paletteColour(231), 15},
      {paletteColour(37), 3},        {paletteColour(130), 6},
      {paletteColour(16), 0},        {paletteColour(59), 8},
      {rgbColour(0xaa, 0x55, 0), 6}, {rgbColour(0xff, 0xff, 0x55), 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearestPcColour(c.colour), c.pc) << c.colour;
  }
}

// ---- The stand-in in the terminal ----

struct TerminalCase {
  const char* name;
  const char* term;
  CellColour titleForeground;
  bool titleBold;  // 8-colour terminals show bright white as white plus bold
  CellColour titleBackground;
  CellColour brown;
};
void PrintTo(const TerminalCase& c, std::ostream* out) { printCase(c, out); }

class StandInScreenTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(StandInScreenTest, ShowsTextColoursAndAttributes) {
  const TerminalCase& terminal = GetParam();
  Environment environment = defaultEnvironment();
  environment["TERM"] = terminal.term;
  VtSession session(standIn(environment));
  // The input line and the cursor are drawn last.
  ASSERT_TRUE(session.waitForCursor(6, 3));
  EXPECT_TRUE(session.altScreenActive());
  EXPECT_EQ(session.row(1), "STAND-IN READY" + std::string(66, ' '));
  const Cell title = session.cell(1, 1);
  EXPECT_EQ(title.foreground, terminal.titleForeground);
  EXPECT_EQ(title.bold, terminal.titleBold);
  EXPECT_EQ(title.background, terminal.titleBackground);
  EXPECT_EQ(nearestPcColour(title.background), 3);
  EXPECT_EQ(nearestPcColour(session.cell(25, 80).background), 3) << "cleared in the pair";
  EXPECT_TRUE(session.cell(2, 1).blink);
  EXPECT_FALSE(session.cell(2, 7).blink);
  EXPECT_TRUE(session.cell(2, 7).bold);
  EXPECT_EQ(session.cell(2, 12).foreground, terminal.brown);
  EXPECT_EQ(nearestPcColour(session.cell(2, 12).foreground), 6);
  EXPECT_EQ(session.cursor(), (CursorState{6, 3, true}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, StandInScreenTest,
                         ::testing::Values(TerminalCase{"Colours256", "xterm-256color",
                                                        paletteColour(231), false,
                                                        paletteColour(37), paletteColour(130)},
                                           TerminalCase{"Colours8", "xterm", paletteColour(7), true,
                                                        paletteColour(6), paletteColour(3)}),
                         caseName<TerminalCase>);

struct TypingCase {
  const char* name;
  std::vector<std::string> text;  // typed before each key of `keys`, in turn
  std::vector<Key> keys;
  const char* row;  // row 6 afterwards
};
void PrintTo(const TypingCase& c, std::ostream* out) { printCase(c, out); }

class StandInTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(StandInTypingTest, KeysReachTheProgram) {
  const TypingCase& typing = GetParam();
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForRow(6, ">"));
  for (std::size_t i = 0; i < typing.text.size(); ++i) {
    session.type(typing.text[i]);
    if (i < typing.keys.size()) {
      session.press(typing.keys[i]);
    }
  }
  ASSERT_TRUE(session.waitForRow(6, typing.row));
  EXPECT_TRUE(session.waitForCursor(6, static_cast<int>(std::string_view(typing.row).size()) + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StandInTypingTest,
    ::testing::Values(TypingCase{"Text", {"abc"}, {}, "> abc"},
                      TypingCase{"Backspace", {"abc", ""}, {Key::Backspace}, "> ab"},
                      TypingCase{"LeftInKeypadMode", {"abc", "d"}, {Key::Left}, "> abd"},
                      TypingCase{"Escape", {"abc", "de"}, {Key::Escape}, "> de"},
                      TypingCase{"Enter", {"abc", "z"}, {Key::Enter}, "> z"},
                      TypingCase{"FunctionKeyIgnored", {"ab", "c"}, {Key::F5}, "> abc"},
                      TypingCase{"DeleteIgnored", {"ab", "c"}, {Key::Delete}, "> abc"}),
    caseName<TypingCase>);

TEST(StandIn, RawBytesActAsTheirKeys) {
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForRow(6, ">"));
  session.send("abc");
  session.send(keys::Backspace);
  session.send(keys::CtrlH);
  session.send(keys::LeftNormal);
  session.send(keys::Enter);
  session.send("ok");
  EXPECT_TRUE(session.waitForRow(6, "> ok"));
}

struct EndingCase {
  const char* name;
  void (*end)(VtSession&);
  ExitStatus status;
  bool givesTerminalBack;
};
void PrintTo(const EndingCase& c, std::ostream* out) { printCase(c, out); }

class StandInEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(StandInEndingTest, EndsWithItsStatusAndTerminalModes) {
  const EndingCase& ending = GetParam();
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForCursor(6, 3));
  ASSERT_TRUE(session.currentModes().has_value());
  EXPECT_NE(*session.currentModes(), session.modesBeforeStart()) << "cbreak and noecho";
  ending.end(session);
  EXPECT_EQ(session.waitForExit(), ending.status) << session.dump();
  EXPECT_FALSE(session.running());
  ASSERT_TRUE(session.modesAfterExit().has_value());
  if (ending.givesTerminalBack) {
    EXPECT_EQ(*session.modesAfterExit(), session.modesBeforeStart());
    EXPECT_FALSE(session.altScreenActive()) << session.dump();
    EXPECT_TRUE(session.cursor().visible);
  } else {
    EXPECT_NE(*session.modesAfterExit(), session.modesBeforeStart());
    EXPECT_TRUE(session.altScreenActive());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StandInEndingTest,
    ::testing::Values(
        EndingCase{"QuitKey", [](VtSession& s) { s.type("q"); }, exitedWith(0), true},
        EndingCase{"CtrlC", [](VtSession& s) { s.press(Key::CtrlC); }, exitedWith(0), true},
        EndingCase{"RawCtrlC", [](VtSession& s) { s.send(keys::CtrlC); }, exitedWith(0), true},
        EndingCase{"Sigint", [](VtSession& s) { s.sendSignal(SIGINT); }, exitedWith(0), true},
        EndingCase{"ExitWithoutRestoring", [](VtSession& s) { s.type("x"); }, exitedWith(3),
                   false}),
    caseName<EndingCase>);

TEST(StandIn, HangUpEndsTheProgram) {
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForText("STAND-IN READY"));
  session.hangUp();
  const ExitStatus status = session.waitForExit();
  EXPECT_FALSE(status.timedOut) << status;
  EXPECT_FALSE(session.modesAfterExit().has_value());
  EXPECT_FALSE(session.currentModes().has_value());
  EXPECT_EQ(session.rowTrimmed(1), "STAND-IN READY") << "the screen stays as it was";
}

TEST(StandIn, ResizeReachesTheProgram) {
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForRow(4, "SIZE 25 x 80"));
  session.resize(30, 100);
  EXPECT_TRUE(session.waitForRow(4, "SIZE 30 x 100"));
  EXPECT_EQ(session.rows(), 30);
  EXPECT_EQ(session.row(1).size(), 100U);
  session.resize(20, 70);
  EXPECT_TRUE(session.waitForRow(4, "SIZE 20 x 70"));
}

TEST(StandIn, WaitForExitKillsAProgramThatDoesNotEnd) {
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForText("STAND-IN READY"));
  const ExitStatus status = session.waitForExit(100ms);
  EXPECT_TRUE(status.timedOut);
  EXPECT_EQ(status.signal, SIGKILL);
  EXPECT_FALSE(session.running());
}

TEST(StandIn, FailedWaitSaysWhatAndShowsTheScreen) {
  VtSession session(standIn());
  ASSERT_TRUE(session.waitForText("STAND-IN READY"));
  const ::testing::AssertionResult result = session.waitForText("never shown", 50ms);
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("timed out waiting for the text \"never shown\""), std::string::npos)
      << message;
  EXPECT_NE(message.find(" 1|STAND-IN READY"), std::string::npos) << message;
}

TEST(StandIn, EnvironmentIsExactlyTheOneGiven) {
  Environment environment = defaultEnvironment();
  environment["STAND_IN_VALUE"] = "passed on";
  VtSession session(standIn(environment));
  EXPECT_TRUE(session.waitForRow(3, "ENV passed on"));
}

// ---- Plain programs: output, status, environment ----

TEST(Shell, EveryByteWrittenBeforeTheEndIsRead) {
  VtSession session(shell("printf 'first\\nsecond'; head -c 150000 /dev/zero | tr '\\0' x"));
  EXPECT_EQ(session.waitForExit(), exitedWith(0));
  // ONLCR turns the program's "\n" into "\r\n" on the way.
  EXPECT_EQ(session.bytesWritten(), 5U + 2U + 6U + 150000U);
  EXPECT_EQ(session.output().substr(0, 13), "first\r\nsecond");
  EXPECT_EQ(session.rowTrimmed(24), std::string(80, 'x'));
  EXPECT_EQ(session.rowTrimmed(25), "xxxxxx");
}

TEST(Shell, WaitFailsAtOnceWhenTheProgramHasEnded) {
  VtSession session(shell("printf done"));
  const ::testing::AssertionResult result = session.waitForText("never shown", 60s);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("the program ended"), std::string::npos)
      << result.message();
  EXPECT_EQ(session.rowTrimmed(1), "done");
}

TEST(Shell, ReportsHowTheProgramEnded) {
  struct Case {
    const char* script;
    ExitStatus status;
  };
  const Case cases[] = {
      {"exit 0", exitedWith(0)},
      {"exit 7", exitedWith(7)},
      {"kill -TERM $$", killedBy(SIGTERM)},
      {"kill -INT $$", killedBy(SIGINT)},
  };
  for (const Case& c : cases) {
    VtSession session(shell(c.script));
    EXPECT_EQ(session.waitForExit(), c.status) << c.script;
  }
}

TEST(Shell, SeesTheTerminalSizeAndEnvironment) {
  struct Case {
    int rows;
    int columns;
    const char* shown;
  };
  const Case cases[] = {{25, 80, "25 80 xterm-256color UTC -"},
                        {40, 132, "40 132 xterm-256color UTC -"}};
  for (const Case& c : cases) {
    SessionOptions options =
        shell("printf '%s %s %s %s' \"$(stty size)\" \"$TERM\" \"$TZ\" \"${LINES:--}\"");
    options.rows = c.rows;
    options.columns = c.columns;
    VtSession session(options);
    EXPECT_EQ(session.waitForExit(), exitedWith(0));
    EXPECT_EQ(session.rowTrimmed(1), c.shown);
  }
}

TEST(Shell, FixedTimeSetsTheClock) {
  SessionOptions options = shell("date '+%Y-%m-%d %H:%M'");
  useFixedTime(options.environment);
  VtSession session(options);
  EXPECT_EQ(session.waitForExit(), exitedWith(0));
  EXPECT_EQ(session.rowTrimmed(1), "2026-01-01 12:00");
}

TEST(Shell, CtrlCIsAnInterruptFromTheControllingTerminal) {
  // A program that waits for input ends on Ctrl+C only when the terminal is
  // its controlling tty and it is in the terminal's foreground group.
  VtSession session(shell("printf ready; exec cat"));
  ASSERT_TRUE(session.waitForText("ready"));
  session.type("typed");
  ASSERT_TRUE(session.waitForText("readytyped")) << "the kernel's echo";
  session.press(Key::CtrlC);
  EXPECT_EQ(session.waitForExit(), killedBy(SIGINT));
  EXPECT_EQ(*session.modesAfterExit(), session.modesBeforeStart());
}

TEST(Shell, SignalsTheTestRunnerIgnoresAreDefaultsInTheProgram) {
  // A runner started in the background by a script ignores SIGINT, and
  // ignored signals survive exec.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGINT, &ignore, &saved);
  VtSession session(shell("printf ready; exec cat"));
  sigaction(SIGINT, &saved, nullptr);
  ASSERT_TRUE(session.waitForText("ready"));
  session.press(Key::CtrlC);
  EXPECT_EQ(session.waitForExit(), killedBy(SIGINT));
}

TEST(Shell, SyncReadsUpToNowWithoutShowingItsMark) {
  VtSession session(shell("printf ready; exec cat"));
  ASSERT_TRUE(session.waitForText("ready"));
  EXPECT_TRUE(session.sync());
  EXPECT_TRUE(session.sync());
  EXPECT_EQ(session.output(), "ready");
  EXPECT_EQ(session.rowTrimmed(1), "ready");
  EXPECT_EQ(session.cursor().column, 6);
}

TEST(Shell, CpuTimeCountsTheProgramsWork) {
  VtSession session(
      shell("i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done; printf done; exec cat"));
  ASSERT_TRUE(session.waitForText("done"));
  EXPECT_GT(session.cpuTime().count(), 0);
  session.press(Key::CtrlC);
  EXPECT_EQ(session.waitForExit(), killedBy(SIGINT));
  EXPECT_GT(session.cpuTime().count(), 0) << "from the program's usage once it has ended";
}

TEST(Shell, ProgramThatCannotStartThrows) {
  SessionOptions options;
  options.command = {"/nonexistent/program"};
  EXPECT_THROW(VtSession session(options), std::runtime_error);
}

}  // namespace
}  // namespace e2e
