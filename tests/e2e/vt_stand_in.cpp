// A tiny full-screen program that treats its terminal the way the game does
// (alternate screen, colours, blink, cursor shown only at its input line,
// cbreak keys, Ctrl+C ends it with status 0 and the terminal given back), so
// the harness can be tested without the game.
//
// Screen: row 1 "STAND-IN READY" (bright white on cyan), row 2 "BLINK" (blinking),
// "BOLD" and "BROWN" (brown on black), row 3 "ENV " and $STAND_IN_VALUE,
// row 4 "SIZE <rows> x <columns>", row 6 "> " and the typed line.
// Keys: printable characters are typed (except q and x); Backspace and Left
// remove the last one; Enter and Escape clear the line; q or Ctrl+C ends with
// status 0; x ends with status 3 leaving the terminal as it is.
#include <curses.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr short WhiteOnCyan = 1;
constexpr short BrownOnBlack = 2;
// xterm palette entries nearest to the PC's bright white, cyan and brown.
constexpr short PaletteWhite = 231;
constexpr short PaletteCyan = 37;
constexpr short PaletteBrown = 130;
constexpr int InputRow = 5;  // 0-based: the sixth row
constexpr int EscapeDelayMs = 25;
constexpr int UnrestoredExitStatus = 3;
constexpr int EndOfInputExitStatus = 4;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void drawSize() {
  mvprintw(3, 0, "SIZE %d x %d", LINES, COLS);
  clrtoeol();
}

void drawLine(const std::string& line) {
  mvprintw(InputRow, 0, "> %s", line.c_str());
  clrtoeol();
}

void drawScreen(bool rich) {
  erase();
  const attr_t bright = rich ? A_NORMAL : A_BOLD;
  attron(bright);
  mvaddstr(0, 0, "STAND-IN READY");
  attroff(bright);
  attron(A_BLINK);
  mvaddstr(1, 0, "BLINK");
  attroff(A_BLINK);
  attron(A_BOLD);
  mvaddstr(1, 6, "BOLD");
  attroff(A_BOLD);
  attron(COLOR_PAIR(BrownOnBlack));
  mvaddstr(1, 11, "BROWN");
  attroff(COLOR_PAIR(BrownOnBlack));
  const char* value = std::getenv("STAND_IN_VALUE");
  mvprintw(2, 0, "ENV %s", value != nullptr ? value : "-");
  drawSize();
}

// Handles one key; false when it ends the program.
bool handleKey(int key, std::string& line, bool rich) {
  if (key == 'q') {
    return false;
  }
  if (key == 'x') {
    std::_Exit(UnrestoredExitStatus);
  }
  if (key == KEY_RESIZE) {
    drawScreen(rich);
  } else if (key == KEY_BACKSPACE || key == KEY_LEFT || key == 127 || key == 8) {
    if (!line.empty()) {
      line.pop_back();
    }
  } else if (key == '\r' || key == '\n' || key == KEY_ENTER || key == 27) {
    line.clear();
  } else if (key >= 32 && key <= 126) {
    line += static_cast<char>(key);
  }
  drawLine(line);
  refresh();
  return true;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  // SIGINT and SIGWINCH stay blocked except while waiting for input, so a
  // Ctrl+C or a resize that comes while the screen is drawn is not lost: it
  // interrupts the next wait instead of landing just before it.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigset_t heldSignals;
  sigemptyset(&heldSignals);
  sigaddset(&heldSignals, SIGINT);
  sigaddset(&heldSignals, SIGWINCH);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &heldSignals, &waitMask);

  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(EscapeDelayMs);
  start_color();
  const bool rich = COLORS >= 256;
  init_pair(WhiteOnCyan, rich ? PaletteWhite : COLOR_WHITE, rich ? PaletteCyan : COLOR_CYAN);
  init_pair(BrownOnBlack, rich ? PaletteBrown : COLOR_YELLOW, COLOR_BLACK);
  bkgdset(' ' | COLOR_PAIR(WhiteOnCyan));
  drawScreen(rich);
  std::string line;
  drawLine(line);
  curs_set(1);
  refresh();

  int status = 0;
  bool going = true;
  while (going && interrupted == 0) {
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    const int ready = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &waitMask);
    if (ready < 0 && errno != EINTR) {
      status = EndOfInputExitStatus;
      break;
    }
    // After a resize signal ncurses hands out KEY_RESIZE; after readable
    // input, the keys. Readable input that gives no key is the terminal gone.
    int key = getch();
    if (ready > 0 && key == ERR) {
      status = EndOfInputExitStatus;
      break;
    }
    for (; key != ERR && going; key = getch()) {
      going = handleKey(key, line, rich);
    }
  }
  endwin();
  return status;
}
