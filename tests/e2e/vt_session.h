#pragma once
// End-to-end test harness: runs a full-screen terminal program in a new
// pseudo-terminal and shows what it draws through an emulated terminal
// (libvterm, xterm-like), so a test can read the screen, type keys, and check
// how the program ends.
//
//   e2e::SessionOptions options{.command = {TALVERIN_PATH}};
//   e2e::useFixedTime(options.environment);  // a fixed time of day
//   e2e::VtSession game(options);
//   ASSERT_TRUE(game.waitForText("T A L V E R I N"));  // dumps the screen on failure
//   EXPECT_EQ(game.rowTrimmed(1), "                    T A L V E R I N");
//   EXPECT_EQ(e2e::nearestPcColour(game.cell(1, 1).background), 3);  // cyan
//   ASSERT_TRUE(game.waitForCursorVisible());  // the game waits for a line
//   game.type("2");
//   game.press(e2e::Key::Enter);
//   game.press(e2e::Key::CtrlC);
//   EXPECT_EQ(game.waitForExit(), e2e::exitedWith(0));
//   EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
//   EXPECT_FALSE(game.altScreenActive());
//
// How it works. The program runs in its own session with the terminal as its
// controlling tty (Ctrl+C reaches it as SIGINT, hangUp() as SIGHUP), with
// exactly the environment given. Nothing runs in the background: what the
// program writes waits in the kernel until a wait*, pump*, sync or send call
// reads it into the emulated screen; the screen accessors show the state as of
// the last such call. A program that writes more than the kernel buffers
// (a few KB) simply blocks until the next such call.
//
// Waiting. Every wait takes a bound and returns as soon as its condition
// holds, with no fixed sleeps; the condition is checked after every chunk of
// output. A wait fails at once, without using up its bound, when the program
// has ended and its last output has been read. Waits return
// ::testing::AssertionResult, so ASSERT_TRUE(session.waitForText(...)) prints
// what was waited for and the whole screen when it fails.
//
// What to wait for. A screen may arrive in several chunks, so a row that is
// there may be all that is drawn yet: before checking a whole screen, wait for
// the last thing the program draws (the cursor shown at a prompt, the cursor
// position, the last row). Keys typed while the program is busy wait for it
// in the terminal, as on a real one. After Escape, wait for its effect before
// typing more, or the program may take Escape and the next key as one
// sequence.
//
// Ending. waitForExit() collects the exit status; a program that has not
// ended by then is killed (SIGKILL to its process group) so that no test can
// hang, and the status says timedOut. The destructor kills a program still
// running. All the program's output up to its end is on the screen once
// waitForExit() returns.
//
// Not thread-safe: use a session from one thread.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/cell_colour.h"
#include "tests/e2e/pty_process.h"
#include "tests/e2e/tty_modes.h"
#include "tests/e2e/vt_screen.h"

namespace e2e {

// Long enough for a slow CI machine and for a start-up tune before a prompt;
// a passing wait never takes it.
inline constexpr std::chrono::milliseconds DefaultTimeout{15000};

// TERM=xterm-256color, LANG=C.UTF-8, TZ=UTC, and PATH and HOME taken from the
// test's own environment. No LINES or COLUMNS: the size comes from the tty.
Environment defaultEnvironment();
// Makes the program's clock start at `when` (libfaketime's FAKETIME syntax;
// "@" means "start there and run on") with the monotonic clock left real.
// Throws std::runtime_error when libfaketime is not installed.
void useFixedTime(Environment& environment, std::string_view when = "@2026-01-01 12:00:00");
// The libfaketime library's path, or an empty string when it is not installed.
std::string faketimeLibraryPath();
// SDL audio without a sound card: played into /dev/null, or written raw to `path`.
void useSilentAudio(Environment& environment);
void useAudioFile(Environment& environment, const std::string& path);

struct SessionOptions {
  std::vector<std::string> command;  // command[0]: the program (looked up in PATH if no '/')
  Environment environment = defaultEnvironment();
  int rows = 25;
  int columns = 80;
  std::optional<termios> initialModes;      // tty modes at start; the kernel's defaults if empty
  std::optional<rlim_t> addressSpaceBytes;  // the program's RLIMIT_AS (ulimit -v); none if empty
  bool alternateScreen = true;  // false: the terminal ignores the alternate screen (VtScreen)
};

// Keys as the emulated terminal sends them, following the modes the program
// set: Left is "\x1b[D", or "\x1bOD" once the program turned on keypad
// transmit mode (ncurses' keypad()). Enter is "\r", Backspace is DEL (0x7f),
// Escape is a lone "\x1b".
enum class Key {
  Enter,
  KeypadEnter,
  Tab,
  Backspace,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  CtrlC,  // 0x03: the line discipline turns it into SIGINT while ISIG is on
};

// Raw byte sequences, for send().
namespace keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view CtrlH = "\b";
inline constexpr std::string_view Escape = "\x1b";
inline constexpr std::string_view LeftNormal = "\x1b[D";       // cursor keys in normal mode
inline constexpr std::string_view LeftApplication = "\x1bOD";  // ... in keypad transmit mode
inline constexpr std::string_view CtrlC = "\x03";
}  // namespace keys

class VtSession {
 public:
  using Duration = std::chrono::milliseconds;
  using Predicate = std::function<bool(const VtSession&)>;

  // Starts the program; throws std::runtime_error when it cannot be started.
  explicit VtSession(const SessionOptions& options);
  ~VtSession();
  VtSession(const VtSession&) = delete;
  VtSession& operator=(const VtSession&) = delete;

  // ---- The screen, as of the last read of the program's output ----
  const VtScreen& screen() const { return screen_; }
  int rows() const { return screen_.rows(); }
  int columns() const { return screen_.columns(); }
  // Row text, 1-based: the whole row (`columns()` characters) ...
  std::string row(int row) const { return screen_.rowText(row); }
  // ... or without its trailing spaces.
  std::string rowTrimmed(int row) const { return screen_.rowTextTrimmed(row); }
  Cell cell(int row, int column) const { return screen_.cell(row, column); }
  CursorState cursor() const { return screen_.cursor(); }
  bool altScreenActive() const { return screen_.altScreenActive(); }
  // Every row between '|' marks, numbered, with the cursor and screen mode.
  std::string dump() const { return screen_.dump(); }

  // ---- Waiting, each with a bound (see the top of this file) ----
  ::testing::AssertionResult waitFor(const Predicate& condition, Duration timeout = DefaultTimeout,
                                     std::string_view description = "the condition");
  // Some row contains `text`.
  ::testing::AssertionResult waitForText(std::string_view text, Duration timeout = DefaultTimeout);
  // Row `row` reads `text`, trailing spaces of both ignored.
  ::testing::AssertionResult waitForRow(int row, std::string_view text,
                                        Duration timeout = DefaultTimeout);
  ::testing::AssertionResult waitForCursor(int row, int column, Duration timeout = DefaultTimeout);
  ::testing::AssertionResult waitForCursorVisible(bool visible = true,
                                                  Duration timeout = DefaultTimeout);
  // No output for `quiet` in a row. For measurements: tests wait for content.
  ::testing::AssertionResult waitForQuiet(Duration quiet, Duration timeout = DefaultTimeout);
  // Waits for the end; kills the program if it has not ended in time.
  ExitStatus waitForExit(Duration timeout = DefaultTimeout);
  // Reads output for exactly `duration`. For measurements only.
  void pumpFor(Duration duration);
  // Reads everything the program has written up to now, using a mark the
  // harness writes behind it on the terminal. False if it could not.
  bool sync(Duration timeout = DefaultTimeout);

  // ---- Input ----
  // Sends bytes as typed: text, or raw sequences such as keys::Backspace.
  void send(std::string_view bytes);
  void type(std::string_view text) { send(text); }
  void press(Key key);
  // Ctrl plus a letter, e.g. pressCtrl('c') sends 0x03.
  void pressCtrl(char letter);
  void sendSignal(int signal);
  // New window size: the kernel sends SIGWINCH to the program.
  void resize(int rows, int columns);
  // Closes the terminal's master side: the program gets SIGHUP and its reads
  // end. The screen stays as it was; modesAfterExit() is then empty.
  void hangUp();

  // ---- Facts about the run ----
  pid_t pid() const { return process_.pid(); }
  // True until the program's end has been seen; reads pending output first.
  bool running();
  std::optional<ExitStatus> exitStatus() const;
  // Every byte the program wrote to the terminal, the kernel's echo included
  // (the harness's own marks excluded), and their count.
  const std::string& output() const { return output_; }
  std::size_t bytesWritten() const { return output_.size(); }
  // When exec succeeded, and when the latest output was read.
  Clock::time_point startTime() const { return process_.startTime(); }
  Clock::time_point lastOutputTime() const { return lastOutputTime_; }
  // Terminal modes just before the program started, and just after it ended
  // (empty until then, and after a hang-up).
  const TtyModes& modesBeforeStart() const { return process_.modesBeforeStart(); }
  const std::optional<TtyModes>& modesAfterExit() const { return modesAfterExit_; }
  std::optional<TtyModes> currentModes() const;
  // CPU time used by the program so far (all threads), or in total once ended.
  std::chrono::nanoseconds cpuTime() const { return process_.cpuTime(); }

 private:
  PtyProcess process_;
  VtScreen screen_;
  std::optional<TtyModes> modesAfterExit_;
  std::string output_;
  Clock::time_point lastOutputTime_{};
  std::string pendingInput_;  // keys not yet taken by the terminal
  std::string pendingMark_;   // the sync mark being waited for
  std::string heldBack_;      // output that may be the start of that mark
  bool markSeen_ = false;
  bool outputClosed_ = false;  // the master reads end of file
  bool ended_ = false;         // reaped, and its last output read
  bool timedOut_ = false;      // waitForExit had to kill it
  unsigned marksWritten_ = 0;

  bool readChunk();
  void readAvailable();
  void takeOutput(std::string_view bytes);
  void takeProgramOutput(std::string_view bytes);
  void waitForActivity(Clock::time_point deadline);
  void checkForEnd();
  void noticeEnd();
  void tryFlushInput();
  void flushInput(Clock::time_point deadline);
  ::testing::AssertionResult failure(std::string_view what, Clock::time_point started) const;
};

// Ctrl+C twice, as a player who wants out at once: the first asks the game to
// end, the second, a moment later, stops the music that would play out.
inline void pressCtrlCTwice(VtSession& session) {
  session.press(Key::CtrlC);
  session.pumpFor(std::chrono::milliseconds(150));
  session.press(Key::CtrlC);
}

}  // namespace e2e
