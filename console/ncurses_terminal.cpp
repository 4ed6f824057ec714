#include "console/ncurses_terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/small_window_notice.h"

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

// What the signal handlers need to give the terminal back and take it again:
// prepared in advance, since a handler may only write and set modes.
struct HandOver {
  std::array<char, 256> leave{};  // rmkx, sgr0, cnorm, rmcup (or clear)
  std::size_t leaveLength = 0;
  std::array<char, 256> enter{};  // smcup, smkx, civis
  std::size_t enterLength = 0;
  termios found{};  // the modes the program found
  termios game{};   // the modes it plays in
  bool haveModes = false;
  volatile std::sig_atomic_t active = 0;  // between start and restore()
};
HandOver handOver;  // the one instance the signal handlers read

constexpr std::array CrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Writes all of it (also from a signal handler: write and poll only), waiting while the terminal
// cannot take more; false when the terminal is gone.
bool sendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watch{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&watch, 1, -1) < 0 && errno != EINTR) return false;
      if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Gives the shell its screen and modes back, from a signal handler.
void leaveTerminal() {
  sendAll(std::string_view(handOver.leave.data(), handOver.leaveLength));
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &handOver.found);
}

extern "C" void restoreOnCrash(int signal) {
  if (handOver.active != 0) leaveTerminal();
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Ctrl+Z: the shell gets its screen and modes back while the run is stopped;
// on continuing, the game's screen returns, redrawn through the resize path.
extern "C" void suspendRun(int) {
  const int savedErrno = errno;
  const bool active = handOver.active != 0;
  if (active) leaveTerminal();
  struct sigaction ours {};
  sigaction(SIGTSTP, nullptr, &ours);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  if (active && handOver.active != 0) {
    if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &handOver.game);
    sendAll(std::string_view(handOver.enter.data(), handOver.enterLength));
    kill(getpid(), SIGWINCH);
  }
  errno = savedErrno;
}

// The handlers that were there before ours, put back by restore().
std::array<struct sigaction, CrashSignals.size() + 1> formerHandlers{};

void installHandler(int signal, void (*handler)(int), int flags, struct sigaction& former) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &former);
}

void installHandlers() {
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    installHandler(CrashSignals[i], restoreOnCrash, static_cast<int>(SA_RESETHAND),
                   formerHandlers[i]);
  }
  installHandler(SIGTSTP, suspendRun, SA_RESTART, formerHandlers.back());
  // A run started with suspension ignored keeps it ignored.
  if (formerHandlers.back().sa_handler == SIG_IGN) {
    sigaction(SIGTSTP, &formerHandlers.back(), nullptr);
  }
}

void removeHandlers() {
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    sigaction(CrashSignals[i], &formerHandlers[i], nullptr);
  }
  sigaction(SIGTSTP, &formerHandlers.back(), nullptr);
}

template <std::size_t Size>
std::size_t prepare(std::array<char, Size>& buffer, const std::string& bytes) {
  const std::size_t length = std::min(bytes.size(), buffer.size());
  std::memcpy(buffer.data(), bytes.data(), length);
  return length;
}

// The modes the game reads keys in: one at a time and unechoed, the signal
// keys kept (Ctrl+C arrives as SIGINT), Enter as CR.
termios gameModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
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

NcursesTerminal::NcursesTerminal(SignalWatcher& signals)
    : signals_(signals), painter_(loadControls()) {
  handOver.haveModes = tcgetattr(STDIN_FILENO, &handOver.found) == 0;
  if (handOver.haveModes) {
    handOver.game = gameModes(handOver.found);
    // Now, not after a flush: keys typed during the start stay to be read.
    tcsetattr(STDIN_FILENO, TCSANOW, &handOver.game);
  }
  keySequences_ = {keySequence("kent"), keySequence("kbs"), keySequence("kcub1")};
  const std::string enter = fixed("smcup") + fixed("smkx");
  // Without an alternate screen the game's screen is cleared away, as a
  // change of screen mode would.
  const std::string rmcup = fixed("rmcup");
  const std::string leaveScreen = rmcup.empty() ? painter_.controls().clearScreen : rmcup;
  restoreBytes_ = fixed("rmkx") + painter_.controls().resetAttributes +
                  painter_.controls().showCursor + leaveScreen;
  handOver.leaveLength = prepare(handOver.leave, restoreBytes_);
  handOver.enterLength = prepare(handOver.enter, enter + painter_.controls().hideCursor);
  handOver.active = 1;
  installHandlers();

  {
    std::lock_guard lock(mutex_);
    frame_ = enter;
    followWindowSize(frame_);
    send(frame_);
  }
  signals_.onResize([this] {
    std::lock_guard resizeLock(mutex_);
    if (restored_) return;
    frame_.clear();
    followWindowSize(frame_);
    send(frame_);
  });
}

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
  signals_.onResize(nullptr);
  std::lock_guard lock(mutex_);
  if (restored_) return;
  restored_ = true;
  handOver.active = 0;
  removeHandlers();
  send(restoreBytes_);
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &handOver.found);
}

// The whole screen again for the window as it is now, or the notice when it
// is too small; the model is kept either way.
void NcursesTerminal::followWindowSize(std::string& out) {
  const auto [height, width] = windowSize();
  painter_.setTerminalSize(height, width);
  tooSmall_ = height < ScreenRows || width < ScreenColumns;
  if (tooSmall_) {
    painter_.paintNotice(smallWindowNotice(height, width, painter_.noticeLastRowColumns()), out);
    return;
  }
  painter_.clearTerminal(out);
  if (model_) painter_.paint(*model_, out);
}

void NcursesTerminal::send(const std::string& bytes) {
  if (outputClosed_ || bytes.empty()) return;
  if (!sendAll(bytes)) outputClosed_ = true;
}

void NcursesTerminal::present(const Screen& screen) {
  std::lock_guard lock(mutex_);
  model_ = screen;
  if (restored_ || tooSmall_) return;
  frame_.clear();
  painter_.paint(*model_, frame_);
  send(frame_);
}

// Sleeps until input arrives, a signal wakes the run, or (while the start of
// a key sequence waits) the escape delay passes. Nothing came in
// time (`paused`): the bytes waiting are then all there is.
void NcursesTerminal::readInput(bool& paused) {
  std::array<pollfd, 2> watch{{{STDIN_FILENO, POLLIN, 0}, {signals_.wakeDescriptor(), POLLIN, 0}}};
  const int timeout = pendingInput_.empty() ? -1 : EscapeDelayMs;
  const int ready = poll(watch.data(), watch.size(), timeout);
  if (ready == 0) {
    paused = true;
    return;
  }
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) inputClosed_ = true;
    return;
  }
  if ((watch[1].revents & POLLIN) != 0) signals_.drainWakeups();
  if ((watch[0].revents & POLLIN) != 0) {
    std::array<char, ReadChunkBytes> bytes{};
    const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (count > 0) {
      pendingInput_.append(bytes.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      inputClosed_ = true;  // end of file, or the terminal hung up (EIO)
    }
  } else if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    inputClosed_ = true;
  }
}

Key NcursesTerminal::waitKey() {
  bool paused = false;
  for (;;) {
    // Tested at every wake-up; a break that comes just before the poll still
    // wakes it through the signal watcher's pipe.
    if (signals_.takeBreakRequest()) return {KeyKind::Break, 0};
    if (!pendingInput_.empty()) {
      const DecodedKey decoded = decodeKey(pendingInput_, keySequences_, paused || inputClosed_);
      if (decoded.length > 0) {
        pendingInput_.erase(0, decoded.length);
        return decoded.key;
      }
    } else if (inputClosed_) {
      return {KeyKind::EndOfInput, 0};
    }
    paused = false;
    readInput(paused);
  }
}

std::optional<Key> NcursesTerminal::takeReadyKey() {
  if (signals_.takeBreakRequest()) return Key{KeyKind::Break, 0};
  for (;;) {
    if (!pendingInput_.empty()) {
      const DecodedKey decoded = decodeKey(pendingInput_, keySequences_, inputClosed_);
      if (decoded.length > 0) {
        pendingInput_.erase(0, decoded.length);
        return decoded.key;
      }
    }
    if (inputClosed_ || !readAvailableInput()) return std::nullopt;
  }
}

// Takes what the keyboard has sent already, without waiting; false when
// nothing was there.
bool NcursesTerminal::readAvailableInput() {
  pollfd watch{STDIN_FILENO, POLLIN, 0};
  if (poll(&watch, 1, 0) <= 0 || (watch.revents & POLLIN) == 0) return false;
  std::array<char, ReadChunkBytes> bytes{};
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count <= 0) return false;  // an end of input is for waitKey to find
  pendingInput_.append(bytes.data(), static_cast<std::size_t>(count));
  return true;
}

bool NcursesTerminal::takeBreakRequest() { return signals_.takeBreakRequest(); }

void NcursesTerminal::discardPendingKeys() {
  pendingInput_.clear();
  tcflush(STDIN_FILENO, TCIFLUSH);
}
