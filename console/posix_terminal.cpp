#include "console/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/small_window_notice.h"
#include "console/terminfo_description.h"
#include "run/posix_hand_over.h"
#include "sound/game_clock.h"

namespace {

// What giving the terminal back may wait for a terminal that takes nothing (output held): none
// at all on a signal that ends the run, a moment for Ctrl+Z, a little longer at the normal end.
constexpr long ExitWriteMs = 0;
constexpr long SuspendWriteMs = 200;
constexpr long RestoreWriteMs = 500;
// How often a run in the background that cannot wait stopped looks whether it has been given
// the terminal: soon enough after fg for a player.
constexpr int ForegroundLookMs = 250;

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::pair<int, int> windowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  if (const auto described = describedSize()) return *described;
  return {ScreenRows, ScreenColumns};
}

// --contrast: every pair at 4.5:1 or more, where the colours are the palette's own.
TerminalControls withContrast(TerminalControls controls, bool highContrast) {
  if (highContrast && controls.depth == ColourDepth::Palette) {
    controls.depth = ColourDepth::PaletteHighContrast;
  }
  return controls;
}

}  // namespace

bool runningInTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool terminalIsOurs() {
  const pid_t session = tcgetsid(STDIN_FILENO);
  return session != -1 && session == getsid(0);
}

PosixTerminal::PosixTerminal(RunSignals& signals, bool highContrast)
    : signals_(signals), painter_(withContrast(loadTerminalControls(), highContrast)) {
  termios found{};
  haveModes_ = tcgetattr(STDIN_FILENO, &found) == 0;
  gameModes_ = gameModes(found);
  keyboard_ = PosixKeyboard(describedKeys());
  const std::string enter = describedString("smcup") + describedString("smkx");
  // Without an alternate screen the game's screen is cleared away, as a change of screen mode
  // would.
  const std::string rmcup = describedString("rmcup");
  const std::string leaveScreen = rmcup.empty() ? painter_.controls().clearScreen : rmcup;
  // A terminal that ignores the alternate screen (GNU screen with altscreen off) keeps the
  // game's screen: the cursor goes below its last row first, so that what the shell writes next
  // starts a line of its own rather than following the closing line.
  const std::string belowTheScreen = painter_.controls().moveCursor(ScreenRows - 1, 0) + "\r\n";
  const std::string leave = describedString("rmkx") + painter_.controls().resetAttributes +
                            painter_.controls().showCursor + belowTheScreen + leaveScreen;
  beginHandOver(leave, enter + painter_.controls().hideCursor, haveModes_ ? &found : nullptr,
                haveModes_ ? &gameModes_ : nullptr);
  // Started in the background: the terminal is taken once the shell gives it.
  away_ = !inForeground();
  foundInBackground_ = away_;
  if (away_) return;
  // Now, not after a flush: keys typed during the start stay to be read.
  if (haveModes_) tcsetattr(STDIN_FILENO, TCSANOW, &gameModes_);
  frame_ = enter;
  followWindowSize(frame_);
  screenShown_ = true;
  send(frame_);
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  // Keys typed for the game, during the last sound say, are not the shell's to run; the modes
  // change at once (TCSANOW), since a flush on the change would wait for output that a held
  // terminal never takes.
  if (screenShown_ && handOverActive()) giveTerminalBack(RestoreWriteMs);
  screenShown_ = false;
  endHandOver();
}

// The signals that came, acted on here on the game's thread; a stop comes back continued, and
// what came meanwhile is acted on before the wait goes on.
void PosixTerminal::serviceSignals() {
  if (serving_) return;
  serving_ = true;
  for (;;) {
    const RunSignals::Pending pending = takeSignals(signals_, breaks_, hooks_.onBreak);
    if (pending.fatal != 0) dieOf(pending.fatal);
    if (pending.resize) redrawDue_ = true;
    if (pending.continued) continued();
    if (pending.suspend) {
      suspend();
      continue;
    }
    if (!away_ || restored_) break;
    if (inForeground()) {
      takeBack();  // given the terminal with no continue: a job the shell never stopped
      break;
    }
    if (!stopUntilForeground()) break;
  }
  serving_ = false;
  if (redrawDue_ && drawable()) redraw();
}

// A signal that ends the run: the terminal back without waiting for it, then the end.
void PosixTerminal::dieOf(int signal) {
  if (!restored_ && screenShown_ && handOverActive()) giveTerminalBack(ExitWriteMs);
  screenShown_ = false;
  restored_ = true;
  dieOfSignal(signal);
}

// Ctrl+Z: the shell gets the terminal while the run is stopped; the game's clock stands still
// meanwhile.
void PosixTerminal::suspend() {
  if (!restored_ && screenShown_) giveTerminalBack(SuspendWriteMs);
  screenShown_ = false;
  if (!restored_) away_ = true;
  ++generation_;
  if (hooks_.stopping) hooks_.stopping(GameClock::monotonicNs());
  signals_.stopUntilContinued(SIGTSTP);
  if (hooks_.resumed) hooks_.resumed(GameClock::monotonicNs());
}

// In the background the game waits stopped, as the kernel stops a job that sets its terminal's
// modes (SIGTTOU): the shell's fg then continues it, where a job that ran on in the background
// would never hear that it was given the terminal. False when no stop came of it (SIGTTOU
// ignored, or a process group no shell is left to continue): the game then looks for the
// terminal now and then instead.
bool PosixTerminal::stopUntilForeground() {
  if (cannotStop_) return false;
  if (hooks_.stopping) hooks_.stopping(GameClock::monotonicNs());
  signals_.stopUntilContinued(SIGTTOU);
  if (hooks_.resumed) hooks_.resumed(GameClock::monotonicNs());
  cannotStop_ = !signals_.continuePending();
  return !cannotStop_;
}

// Continued, whatever stopped the run. A stop from outside (SIGSTOP, a debugger) gives the game
// no chance to hand the terminal over: the shell has printed on the game's screen and set its
// own modes meanwhile. So every continue takes the modes and the screen again, in the
// foreground; in the background the terminal is not the game's until the shell gives it, and
// the game's screen, still up after such a stop, goes (only the bytes: the modes are the
// shell's now), so that the shell does not go on behind it, nor is left on it by a kill.
void PosixTerminal::continued() {
  if (restored_) return;
  away_ = true;
  ++generation_;
  if (screenShown_ && !inForeground()) {
    giveTerminalBack(SuspendWriteMs);
    screenShown_ = false;
  }
  takeBack();
}

// The game's modes and screen again, redrawn for the window as it is now; in the background,
// not yet.
void PosixTerminal::takeBack() {
  if (restored_ || !away_ || !inForeground()) return;
  adoptShellModes();
  if (!takeTerminalAgain(SuspendWriteMs)) return;
  screenShown_ = true;
  away_ = false;
  redrawDue_ = true;
}

// The modes the shell gives the terminal in are the ones to give back at the end, unless they
// are still the game's own (a continue with no stop between): the shell may have changed them
// while the game was stopped. A run started in the background found the modes of the shell's
// line editor, which are nobody's to keep: after such a start they are taken whatever they are.
void PosixTerminal::adoptShellModes() {
  termios now{};
  if (!haveModes_ || tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (!foundInBackground_ && sameModes(now, gameModes_)) return;
  foundInBackground_ = false;
  gameModes_ = gameModes(now);
  setHandOverModes(now, gameModes_);
}

void PosixTerminal::redraw() {
  redrawDue_ = false;
  ++generation_;
  frame_.clear();
  followWindowSize(frame_);
  send(frame_);
}

void PosixTerminal::showClosingLine(std::string_view text) {
  closingLine_ = text;
  if (!drawable() || tooSmall_ || !model_) return;
  frame_.clear();
  painter_.paint(shownModel(), frame_);
  send(frame_);
}

// The model as the terminal shows it now: with the closing line once there is one.
Screen PosixTerminal::shownModel() const { return withClosingLine(*model_, closingLine_); }

// The whole screen again for the window as it is now, or the notice when it is too small; the
// model is kept either way.
void PosixTerminal::followWindowSize(std::string& out) {
  const auto [height, width] = windowSize();
  painter_.setTerminalSize(height, width);
  tooSmall_ = height < ScreenRows || width < ScreenColumns;
  if (tooSmall_) {
    painter_.paintNotice(smallWindowNotice(height, width, painter_.noticeLastRowColumns()), out);
    return;
  }
  painter_.clearTerminal(out);
  if (model_) painter_.paint(shownModel(), out);
}

// Writes a frame through the non-blocking descriptor. While the terminal takes nothing, signals
// are still acted on: one that ends the run ends it here, and after Ctrl+Z or a redraw the rest
// of this frame is dropped (the screen is drawn afresh). False when the frame did not all go.
bool PosixTerminal::send(const std::string& bytes) {
  if (outputClosed_ || bytes.empty()) return !outputClosed_;
  const std::uint64_t generation = generation_;
  const SendEnd end = sendWatchingSignals(terminalOutput(), bytes, signals_, [&] {
    if (serving_) {
      if (const int fatal = signals_.drainForFatal(); fatal != 0) dieOf(fatal);
    } else {
      serviceSignals();
    }
    return generation == generation_ && drawable();
  });
  if (end == SendEnd::Closed) outputClosed_ = true;
  return end == SendEnd::Sent;
}

void PosixTerminal::present(const Screen& screen) {
  model_ = screen;
  if (away_) serviceSignals();  // in the background: stopped here until given the terminal
  if (!drawable()) return;
  frame_.clear();
  if (redrawDue_) {
    redrawDue_ = false;
    ++generation_;
    followWindowSize(frame_);
  } else if (!tooSmall_) {
    painter_.paint(shownModel(), frame_);
  }
  send(frame_);
}

void PosixTerminal::waitUntil(std::int64_t deadlineNs) {
  waitForDeadline(signals_, deadlineNs, [this] { serviceSignals(); });
}

// Sleeps until input arrives, a signal wakes the run, or (while the start of a key sequence
// waits) the escape delay passes; nothing came in time: false. In the background only signals
// are waited for.
bool PosixTerminal::awaitInput() {
  const int awayMs = cannotStop_ ? ForegroundLookMs : -1;
  return keyboard_.await(signals_.wakeDescriptor(), !away_,
                         away_ ? awayMs : keyboard_.escapeWaitMs());
}

Key PosixTerminal::waitKey() {
  bool paused = false;
  for (;;) {
    serviceSignals();
    if (takeBreak(breaks_)) return {KeyKind::Break, 0};
    if (const std::optional<Key> key = keyboard_.nextKey(paused)) return *key;
    if (keyboard_.ended()) return {KeyKind::EndOfInput, 0};
    paused = !awaitInput();
  }
}

std::optional<Key> PosixTerminal::takeReadyKey() {
  if (takeBreakRequest()) return Key{KeyKind::Break, 0};
  for (;;) {
    if (const std::optional<Key> key = keyboard_.nextKey(false)) return key;
    if (keyboard_.closed() || away_ || !keyboard_.readAvailable()) return std::nullopt;
  }
}

bool PosixTerminal::takeBreakRequest() {
  serviceSignals();
  return takeBreak(breaks_);
}

void PosixTerminal::discardPendingKeys() {
  keyboard_.discard();
  if (!away_) tcflush(STDIN_FILENO, TCIFLUSH);
}
