#include "console/ncurses_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/locale_encoding.h"
#include "console/small_window_notice.h"
#include "run/posix_hand_over.h"
#include "sound/game_clock.h"

// Last: it defines macros named like ordinary words (lines, columns, ...).
#include <term.h>

namespace {

// An escape key on its own must act at once, yet not split the sequences
// that cursor and function keys send.
constexpr int EscapeDelayMs = 25;
constexpr std::size_t ReadChunkBytes = 256;
// What most terminal emulators follow, for a TERM the database does not know.
constexpr char FallbackTerminalName[] = "xterm";
constexpr int FallbackColours = 8;  // a colour terminal that does not say how many
constexpr int PaletteColours = 256;
constexpr int SixteenColours = 16;
constexpr int EightColours = 8;

// What giving the terminal back may wait for a terminal that takes nothing (output held): none
// at all on a signal that ends the run, a moment for Ctrl+Z, a little longer at the normal end.
constexpr long ExitWriteMs = 0;
constexpr long SuspendWriteMs = 200;
constexpr long RestoreWriteMs = 500;
constexpr std::int64_t MillisecondNs = 1'000'000;
// How often a run in the background that cannot wait stopped looks whether it has been given
// the terminal: soon enough after fg for a player.
constexpr int ForegroundLookMs = 250;

// The modes the game reads keys in: one at a time and unechoed, the signal
// keys kept (Ctrl+C arrives as SIGINT), Enter as CR.
termios gameModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// ---- The terminal's description ----

std::string* tputsTarget = nullptr;  // where tputs puts its bytes, while one expand() runs

extern "C" int appendToTarget(int byte) {
  tputsTarget->push_back(static_cast<char>(byte));
  return byte;
}

// A capability's bytes as the terminal wants them (padding included).
std::string expand(const char* capability) {
  std::string bytes;
  if (capability == nullptr) return bytes;
  tputsTarget = &bytes;
  tputs(capability, 1, appendToTarget);
  tputsTarget = nullptr;
  return bytes;
}

const char* capabilityText(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

std::string fixed(const char* name) { return expand(capabilityText(name)); }

// Key capabilities are matched against input as they are: no padding.
std::string keySequence(const char* name) {
  const char* value = capabilityText(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool flag(const char* name) { return tigetflag(name) > 0; }

std::function<std::string(int)> withOne(const char* name, int (*convert)(int)) {
  const char* capability = capabilityText(name);
  if (capability == nullptr) return {};
  return [capability, convert](int value) { return expand(tiparm(capability, convert(value))); };
}

std::function<std::string(int, int)> withTwo(const char* name) {
  const char* capability = capabilityText(name);
  if (capability == nullptr) return {};
  return [capability](int first, int second) { return expand(tiparm(capability, first, second)); };
}

int same(int value) { return value; }
// setf/setb number colours the PC way; the painter uses the ANSI order.
int pcOrder(int ansi) { return ansiColour(ansi); }

ColourDepth depthFor(int colours) {
  if (colours >= PaletteColours) return ColourDepth::Palette;
  if (colours >= SixteenColours) return ColourDepth::Sixteen;
  if (colours >= EightColours) return ColourDepth::Eight;
  return ColourDepth::None;
}

// A user who sets NO_COLOR (to anything) wants programs to keep to the
// terminal's own colours; the verdicts say in words what their colours say.
// Bright and blinking text still show as bold and blink.
bool coloursDeclined() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

TerminalControls loadControls() {
  int status = 0;
  bool described = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
  if (!described) described = setupterm(FallbackTerminalName, STDOUT_FILENO, &status) == 0;
  TerminalControls controls;
  controls.unicode =
      localeTakesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  controls.moveCursor = withTwo("cup");
  if (!described || !controls.moveCursor) {
    // No usable description: plain ANSI, which nearly every terminal reads.
    controls.moveCursor = [](int row, int column) {
      std::array<char, 32> text{};
      const int length =
          std::snprintf(text.data(), text.size(), "\x1b[%d;%dH", row + 1, column + 1);
      return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
    };
    controls.resetAttributes = "\x1b[m";
    controls.clearScreen = "\x1b[H\x1b[2J";
    return controls;
  }
  controls.foreground = withOne("setaf", same);
  controls.background = withOne("setab", same);
  if (!controls.foreground || !controls.background) {
    controls.foreground = withOne("setf", pcOrder);
    controls.background = withOne("setb", pcOrder);
  }
  const int colours = tigetnum("colors");
  controls.depth = controls.foreground && controls.background && !coloursDeclined()
                       ? depthFor(colours > 0 ? colours : FallbackColours)
                       : ColourDepth::None;
  controls.eraseCharacters = withOne("ech", same);
  controls.setScrollRegion = withTwo("csr");
  controls.resetAttributes = fixed("sgr0");
  controls.bold = fixed("bold");
  controls.blink = fixed("blink");
  controls.clearScreen = fixed("clear");
  controls.scrollForward = fixed("ind");
  controls.cursorLeft = fixed("cub1");
  controls.carriageReturn = fixed("cr");
  controls.insertCharacter = fixed("ich1");
  controls.enterInsertMode = fixed("smir");
  controls.exitInsertMode = fixed("rmir");
  controls.autoMarginsOff = fixed("rmam");
  controls.autoMarginsOn = fixed("smam");
  controls.showCursor = fixed("cnorm");
  controls.hideCursor = fixed("civis");
  controls.autoMargins = flag("am");
  controls.wrapPending = flag("xenl");
  controls.erasesInBackground = flag("bce");
  return controls;
}

std::pair<int, int> windowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  const int described = tigetnum("lines");
  const int describedWidth = tigetnum("cols");
  if (described > 0 && describedWidth > 0) return {described, describedWidth};
  return {ScreenRows, ScreenColumns};
}

}  // namespace

bool runningInTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool terminalIsOurs() {
  const pid_t session = tcgetsid(STDIN_FILENO);
  return session != -1 && session == getsid(0);
}

NcursesTerminal::NcursesTerminal(RunSignals& signals)
    : signals_(signals), painter_(loadControls()) {
  termios found{};
  haveModes_ = tcgetattr(STDIN_FILENO, &found) == 0;
  gameModes_ = gameModes(found);
  keySequences_ = {keySequence("kent"), keySequence("kbs"), keySequence("kcub1")};
  const std::string enter = fixed("smcup") + fixed("smkx");
  // Without an alternate screen the game's screen is cleared away, as a change of screen mode
  // would.
  const std::string rmcup = fixed("rmcup");
  const std::string leaveScreen = rmcup.empty() ? painter_.controls().clearScreen : rmcup;
  // A terminal that ignores the alternate screen (GNU screen with altscreen off) keeps the
  // game's screen: the cursor goes below its last row first, so that what the shell writes next
  // starts a line of its own rather than following the closing line.
  const std::string belowTheScreen = painter_.controls().moveCursor(ScreenRows - 1, 0) + "\r\n";
  const std::string leave = fixed("rmkx") + painter_.controls().resetAttributes +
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

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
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
void NcursesTerminal::serviceSignals() {
  if (serving_) return;
  serving_ = true;
  for (;;) {
    const RunSignals::Pending pending = signals_.take();
    if (pending.fatal != 0) dieOf(pending.fatal);
    for (int i = 0; i < pending.breaks; ++i) {
      breakRequested_ = true;
      ++breakRequests_;
      if (hooks_.onBreak) hooks_.onBreak(breakRequests_);
    }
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
void NcursesTerminal::dieOf(int signal) {
  if (!restored_ && screenShown_ && handOverActive()) giveTerminalBack(ExitWriteMs);
  screenShown_ = false;
  restored_ = true;
  dieOfSignal(signal);
}

// Ctrl+Z: the shell gets the terminal while the run is stopped; the game's clock stands still
// meanwhile.
void NcursesTerminal::suspend() {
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
bool NcursesTerminal::stopUntilForeground() {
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
void NcursesTerminal::continued() {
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
void NcursesTerminal::takeBack() {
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
void NcursesTerminal::adoptShellModes() {
  termios now{};
  if (!haveModes_ || tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (!foundInBackground_ && sameModes(now, gameModes_)) return;
  foundInBackground_ = false;
  gameModes_ = gameModes(now);
  setHandOverModes(now, gameModes_);
}

void NcursesTerminal::redraw() {
  redrawDue_ = false;
  ++generation_;
  frame_.clear();
  followWindowSize(frame_);
  send(frame_);
}

void NcursesTerminal::showClosingLine(std::string_view text) {
  closingLine_ = text;
  if (!drawable() || tooSmall_ || !model_) return;
  frame_.clear();
  painter_.paint(shownModel(), frame_);
  send(frame_);
}

// The model as the terminal shows it now: with the closing line once there is one.
Screen NcursesTerminal::shownModel() const { return withClosingLine(*model_, closingLine_); }

// The whole screen again for the window as it is now, or the notice when it is too small; the
// model is kept either way.
void NcursesTerminal::followWindowSize(std::string& out) {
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
bool NcursesTerminal::send(const std::string& bytes) {
  if (outputClosed_ || bytes.empty()) return !outputClosed_;
  const std::uint64_t generation = generation_;
  const int fd = terminalOutput();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      outputClosed_ = true;
      return false;
    }
    std::array<pollfd, 2> watch{{{fd, POLLOUT, 0}, {signals_.wakeDescriptor(), POLLIN, 0}}};
    if (poll(watch.data(), watch.size(), -1) < 0) continue;
    if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      outputClosed_ = true;
      return false;
    }
    if ((watch[1].revents & POLLIN) != 0) {
      if (serving_) {
        if (const int fatal = signals_.drainForFatal(); fatal != 0) dieOf(fatal);
      } else {
        serviceSignals();
      }
      if (generation != generation_ || !drawable()) return false;
    }
  }
  return true;
}

void NcursesTerminal::present(const Screen& screen) {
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

void NcursesTerminal::waitUntil(std::int64_t deadlineNs) {
  serviceSignals();
  const std::int64_t left = deadlineNs - GameClock::monotonicNs();
  if (left <= 0) return;
  pollfd watch{signals_.wakeDescriptor(), POLLIN, 0};
  const std::int64_t timeoutMs = (left + MillisecondNs - 1) / MillisecondNs;
  poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(timeoutMs, INT32_MAX)));
  serviceSignals();
}

// Sleeps until input arrives, a signal wakes the run, or (while the start of a key sequence
// waits) the escape delay passes; nothing came in time: false. In the background only signals
// are waited for.
bool NcursesTerminal::awaitInput(int timeoutMs) {
  std::array<pollfd, 2> watch{
      {{signals_.wakeDescriptor(), POLLIN, 0}, {away_ ? -1 : STDIN_FILENO, POLLIN, 0}}};
  const int awayMs = cannotStop_ ? ForegroundLookMs : -1;
  const int ready = poll(watch.data(), watch.size(), away_ ? awayMs : timeoutMs);
  if (ready == 0) return false;
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) inputClosed_ = true;
    return true;
  }
  if ((watch[1].revents & POLLIN) != 0) {
    std::array<char, ReadChunkBytes> bytes{};
    const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (count > 0) {
      pendingInput_.append(bytes.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      inputClosed_ = true;  // end of file, or the terminal hung up (EIO)
    }
  } else if ((watch[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    inputClosed_ = true;
  }
  return true;
}

Key NcursesTerminal::waitKey() {
  bool paused = false;
  for (;;) {
    serviceSignals();
    if (breakRequested_) {
      breakRequested_ = false;
      return {KeyKind::Break, 0};
    }
    if (!pendingInput_.empty()) {
      const DecodedKey decoded = decodeKey(pendingInput_, keySequences_, paused || inputClosed_);
      if (decoded.length > 0) {
        pendingInput_.erase(0, decoded.length);
        return decoded.key;
      }
    } else if (inputClosed_) {
      return {KeyKind::EndOfInput, 0};
    }
    paused = !awaitInput(pendingInput_.empty() ? -1 : EscapeDelayMs);
  }
}

std::optional<Key> NcursesTerminal::takeReadyKey() {
  if (takeBreakRequest()) return Key{KeyKind::Break, 0};
  for (;;) {
    if (!pendingInput_.empty()) {
      const DecodedKey decoded = decodeKey(pendingInput_, keySequences_, inputClosed_);
      if (decoded.length > 0) {
        pendingInput_.erase(0, decoded.length);
        return decoded.key;
      }
    }
    if (inputClosed_ || away_ || !readAvailableInput()) return std::nullopt;
  }
}

// Takes what the keyboard has sent already, without waiting; false when nothing was there.
bool NcursesTerminal::readAvailableInput() {
  pollfd watch{STDIN_FILENO, POLLIN, 0};
  if (poll(&watch, 1, 0) <= 0 || (watch.revents & POLLIN) == 0) return false;
  std::array<char, ReadChunkBytes> bytes{};
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count <= 0) return false;  // an end of input is for waitKey to find
  pendingInput_.append(bytes.data(), static_cast<std::size_t>(count));
  return true;
}

bool NcursesTerminal::takeBreakRequest() {
  serviceSignals();
  const bool requested = breakRequested_;
  breakRequested_ = false;
  return requested;
}

void NcursesTerminal::discardPendingKeys() {
  pendingInput_.clear();
  if (!away_) tcflush(STDIN_FILENO, TCIFLUSH);
}
