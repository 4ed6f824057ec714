#include "console/ncurses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace {

// An escape key on its own must act at once, yet not split the sequences
// that function keys send.
constexpr int EscapeDelayMs = 25;

constexpr int NoticeRows = 2;

// The 256-colour palette entries nearest to the PC text-screen colours, so
// that the game looks alike whatever the user's colour theme: black, blue,
// green, cyan, red, magenta, brown, light grey, dark grey, light blue, light
// green, light cyan, light red, light magenta, yellow, bright white.
constexpr std::array<short, 16> PaletteColour{16,  19,  34,  37,  124, 127, 130, 248,
                                              240, 63,  83,  87,  203, 207, 227, 231};

// PC colour numbers order their bits blue, green, red; the terminal's ANSI
// numbers order them red, green, blue.
constexpr short ansiColour(int pc) {
  return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8));
}

// What the crash handler writes to leave the terminal usable: prepared at
// start, since a signal handler may only write and restore modes.
struct CrashRestore {
  std::array<char, 256> bytes{};
  std::size_t length = 0;
  termios modes{};
  bool haveModes = false;
};
CrashRestore crashRestore;  // the one instance the crash handler reads

void appendCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  if (crashRestore.length + length > crashRestore.bytes.size()) return;
  std::memcpy(crashRestore.bytes.data() + crashRestore.length, value, length);
  crashRestore.length += length;
}

extern "C" void restoreOnCrash(int signal) {
  if (crashRestore.length > 0) {
    [[maybe_unused]] auto written = write(STDOUT_FILENO, crashRestore.bytes.data(), crashRestore.length);
  }
  if (crashRestore.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &crashRestore.modes);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void installCrashHandlers() {
  appendCapability("sgr0");
  appendCapability("cnorm");
  appendCapability("rmkx");
  appendCapability("rmcup");
  struct sigaction action {};
  action.sa_handler = restoreOnCrash;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

Key translate(int ch) {
  if (ch >= 32 && ch <= 126) return {KeyKind::Character, static_cast<char>(ch)};
  switch (ch) {
    case '\r':
    case '\n':
    case KEY_ENTER:
      return {KeyKind::Enter, 0};
    case 8:
    case 127:
    case KEY_BACKSPACE:
      return {KeyKind::Backspace, 0};
    case KEY_LEFT:
      return {KeyKind::LeftArrow, 0};
    case 27:
      return {KeyKind::Escape, 0};
    default:
      return {KeyKind::Ignored, 0};
  }
}

}  // namespace

bool runningInTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

NcursesTerminal::NcursesTerminal(SignalWatcher& signals) : signals_(signals) {
  crashRestore.haveModes = tcgetattr(STDIN_FILENO, &crashRestore.modes) == 0;
  set_escdelay(EscapeDelayMs);
  initscr();
  installCrashHandlers();
  cbreak();  // keeps the terminal's signal keys, so Ctrl+C arrives as SIGINT
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  if (has_colors() == TRUE) {
    start_color();
    if (COLORS >= 256) {
      depth_ = ColourDepth::Palette;
    } else if (COLORS >= 16) {
      depth_ = ColourDepth::Sixteen;
    } else {
      depth_ = ColourDepth::Eight;
    }
  }
  curs_set(0);
  cursorShape_ = 0;
  followResize();
  signals_.onResize([this] {
    std::lock_guard lock(mutex_);
    if (!restored_) redrawAll();
  });
}

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
  signals_.onResize(nullptr);
  std::lock_guard lock(mutex_);
  if (restored_) return;
  restored_ = true;
  curs_set(1);
  endwin();
}

short NcursesTerminal::pairFor(int foreground, int background) {
  if (depth_ == ColourDepth::None) return 0;
  if (depth_ == ColourDepth::Eight) foreground &= 7;
  const auto key = std::make_pair(foreground, background);
  if (const auto found = pairs_.find(key); found != pairs_.end()) return found->second;
  short fg = 0;
  short bg = 0;
  switch (depth_) {
    case ColourDepth::Palette:
      fg = PaletteColour[static_cast<std::size_t>(foreground)];
      bg = PaletteColour[static_cast<std::size_t>(background)];
      break;
    case ColourDepth::Sixteen:
    case ColourDepth::Eight:
      fg = ansiColour(foreground);
      bg = ansiColour(background);
      break;
    case ColourDepth::None:
      break;
  }
  const auto pair = static_cast<short>(pairs_.size() + 1);
  if (pair >= COLOR_PAIRS) return 0;
  init_pair(pair, fg, bg);
  pairs_.emplace(key, pair);
  return pair;
}

void NcursesTerminal::followResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  tooSmall_ = LINES < ScreenRows || COLS < ScreenColumns;
  shownValid_ = false;
  clear();
  if (tooSmall_) {
    attrset(A_NORMAL);
    mvaddnstr(0, 0, "Talverin needs a window of at least 80 columns by 25 rows.", COLS);
    if (LINES >= NoticeRows) mvaddnstr(1, 0, "Please make this window larger.", COLS);
    curs_set(0);
    cursorShape_ = 0;
    refresh();
  }
}

void NcursesTerminal::draw(const Screen& screen) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const ScreenCell& cell = screen.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      ScreenCell& was = shown_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (shownValid_ && cell == was) continue;
      was = cell;
      const TextAttribute& a = cell.attribute;
      chtype attributes = static_cast<chtype>(COLOR_PAIR(pairFor(a.foregroundColour, a.backgroundColour)));
      if (a.blink) attributes |= A_BLINK;
      if ((depth_ == ColourDepth::Eight || depth_ == ColourDepth::None) && a.foregroundColour >= 8) {
        attributes |= A_BOLD;
      }
      mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cell.character)) | attributes);
    }
  }
  shownValid_ = true;
  const int shape = screen.cursorVisible ? 1 : 0;
  if (shape != cursorShape_) {
    curs_set(shape);
    cursorShape_ = shape;
  }
  move(screen.cursorRow - 1, screen.cursorColumn - 1);
  refresh();
}

void NcursesTerminal::present(const Screen& screen) {
  std::lock_guard lock(mutex_);
  model_ = screen;
  if (!tooSmall_) draw(model_);
}

void NcursesTerminal::redrawAll() {
  followResize();
  if (!tooSmall_) draw(model_);
}

bool NcursesTerminal::readKeys(Key& key) {
  std::lock_guard lock(mutex_);
  const int ch = getch();
  if (ch == ERR) return false;
  key = translate(ch);
  return true;
}

Key NcursesTerminal::waitKey() {
  for (;;) {
    if (signals_.takeBreakRequest()) return {KeyKind::Break, 0};
    Key key;
    if (readKeys(key)) return key;
    if (inputClosed_) return {KeyKind::EndOfInput, 0};
    std::array<pollfd, 2> watch{{{STDIN_FILENO, POLLIN, 0}, {signals_.wakeDescriptor(), POLLIN, 0}}};
    if (poll(watch.data(), watch.size(), -1) < 0) continue;
    if ((watch[1].revents & POLLIN) != 0) signals_.drainWakeups();
    if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      inputClosed_ = true;
    } else if ((watch[0].revents & POLLIN) != 0) {
      int waiting = 0;
      if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) {
        if (readKeys(key)) return key;
        inputClosed_ = true;  // readable with nothing to read: end of input
      }
    }
  }
}

bool NcursesTerminal::takeBreakRequest() { return signals_.takeBreakRequest(); }

void NcursesTerminal::discardPendingKeys() {
  std::lock_guard lock(mutex_);
  flushinp();
  while (getch() != ERR) {
  }
}
