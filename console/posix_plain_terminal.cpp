#include "console/posix_plain_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "console/posix_locale_codeset.h"
#include "run/posix_hand_over.h"
#include "sound/game_clock.h"

namespace {

// What giving the terminal back may wait for a terminal that takes nothing (output held): none
// at all on a signal that ends the run, a moment for Ctrl+Z, a little longer at the normal end.
constexpr long ExitWriteMs = 0;
constexpr long SuspendWriteMs = 200;
constexpr long RestoreWriteMs = 500;
// How often a run in the background that cannot wait stopped looks whether it has been given
// the terminal.
constexpr int ForegroundLookMs = 250;

}  // namespace

PlainTerminal::PlainTerminal(RunSignals& signals)
    : signals_(signals), transcript_(userLocaleTakesUtf8()) {
  termios found{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &found) == 0;
  const termios game = gameModes(found);
  // Nothing to write on the way out or in: only the modes change hands.
  beginHandOver({}, {}, haveModes ? &found : nullptr, haveModes ? &game : nullptr);
  if (haveModes && inForeground()) tcsetattr(STDIN_FILENO, TCSANOW, &game);
}

PlainTerminal::~PlainTerminal() { restore(); }

void PlainTerminal::restore() {
  if (restored_) return;
  if (lineOpen_) send("\n");
  restored_ = true;
  if (handOverActive()) giveTerminalBack(RestoreWriteMs);
  endHandOver();
}

void PlainTerminal::serviceSignals() {
  if (serving_) return;
  serving_ = true;
  for (;;) {
    const RunSignals::Pending pending = takeSignals(signals_, breaks_, hooks_.onBreak);
    if (pending.fatal != 0) dieOf(pending.fatal);
    if (pending.continued && !restored_) takeTerminalAgain(SuspendWriteMs);
    if (pending.suspend) {
      suspend();
      continue;
    }
    if (restored_ || inForeground()) break;
    // In the background: stopped, as the kernel stops a job that sets its terminal's modes,
    // until the shell's fg continues the run; with SIGTTOU ignored, a look now and then.
    if (cannotStop_) {
      poll(nullptr, 0, ForegroundLookMs);
      takeTerminalAgain(SuspendWriteMs);
      continue;
    }
    if (hooks_.stopping) hooks_.stopping(GameClock::monotonicNs());
    signals_.stopUntilContinued(SIGTTOU);
    if (hooks_.resumed) hooks_.resumed(GameClock::monotonicNs());
    cannotStop_ = !signals_.continuePending();
  }
  serving_ = false;
}

void PlainTerminal::dieOf(int signal) {
  if (!restored_ && handOverActive()) giveTerminalBack(ExitWriteMs);
  restored_ = true;
  dieOfSignal(signal);
}

// Ctrl+Z: the shell gets the terminal and its modes while the run is stopped; nothing is
// redrawn afterwards, the game's lines stay where they were written.
void PlainTerminal::suspend() {
  if (!restored_) giveTerminalBack(SuspendWriteMs);
  if (hooks_.stopping) hooks_.stopping(GameClock::monotonicNs());
  signals_.stopUntilContinued(SIGTSTP);
  if (hooks_.resumed) hooks_.resumed(GameClock::monotonicNs());
}

// Writes through the non-blocking descriptor; while the terminal takes nothing (Ctrl+S),
// signals are still acted on.
void PlainTerminal::send(std::string_view bytes) {
  if (outputClosed_ || bytes.empty()) return;
  lineOpen_ = bytes.back() != '\n';
  const SendEnd end = sendWatchingSignals(terminalOutput(), bytes, signals_, [this] {
    if (serving_) {
      if (const int fatal = signals_.drainForFatal(); fatal != 0) dieOf(fatal);
    } else {
      serviceSignals();
    }
    return true;
  });
  if (end == SendEnd::Closed) outputClosed_ = true;
}

void PlainTerminal::present(const Screen& screen) {
  if (restored_) return;
  serviceSignals();  // in the background: stopped here until given the terminal
  send(transcript_.follow(screen));
}

void PlainTerminal::showClosingLine(std::string_view text) {
  if (restored_ || text.empty()) return;
  std::string line = lineOpen_ ? "\n" : "";
  line += text;
  line += '\n';
  send(line);
}

void PlainTerminal::waitUntil(std::int64_t deadlineNs) {
  waitForDeadline(signals_, deadlineNs, [this] { serviceSignals(); });
}

Key PlainTerminal::waitKey() {
  bool paused = false;
  for (;;) {
    serviceSignals();
    if (takeBreak(breaks_)) return {KeyKind::Break, 0};
    if (const std::optional<Key> key = keyboard_.nextKey(paused)) return *key;
    if (keyboard_.ended()) return {KeyKind::EndOfInput, 0};
    paused = !keyboard_.await(signals_.wakeDescriptor(), true, keyboard_.escapeWaitMs());
  }
}

std::optional<Key> PlainTerminal::takeReadyKey() {
  if (takeBreakRequest()) return Key{KeyKind::Break, 0};
  for (;;) {
    if (const std::optional<Key> key = keyboard_.nextKey(false)) return key;
    if (keyboard_.closed() || !keyboard_.readAvailable()) return std::nullopt;
  }
}

bool PlainTerminal::takeBreakRequest() {
  serviceSignals();
  return takeBreak(breaks_);
}

void PlainTerminal::discardPendingKeys() {
  keyboard_.discard();
  if (inForeground()) tcflush(STDIN_FILENO, TCIFLUSH);
}
