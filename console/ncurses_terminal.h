#pragma once

#include <termios.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "console/posix_signals.h"
#include "console/terminal.h"

// How the terminal can show the 16 colours of the PC text screen.
enum class ColourDepth {
  None,      // monochrome: characters only
  Eight,     // 8 colours; bright foregrounds through bold
  Sixteen,   // the terminal's 16 ANSI colours
  Palette,   // 256 colours: the palette entries nearest to the PC colours
};

// The screen model shown in the user's terminal through ncurses, and the
// keyboard read from it. This is the only place that talks to ncurses.
class NcursesTerminal : public Terminal {
 public:
  explicit NcursesTerminal(SignalWatcher& signals);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  Key waitKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  // Gives the display back as it was found: modes, cursor, the shell's
  // screen. Safe to call more than once.
  void restore();

 private:
  void draw(const Screen& screen);
  void redrawAll();
  void followResize();
  short pairFor(int foreground, int background);
  bool readKeys(Key& key);

  SignalWatcher& signals_;
  std::mutex mutex_;             // ncurses is used from the game's thread and, on a resize, the
                                 // signal watcher's: one at a time
  ColourDepth depth_ = ColourDepth::None;
  Screen model_;                 // the latest model, kept to redraw after a resize
  Screen shown_;                 // what the terminal shows of it now
  bool shownValid_ = false;      // false after a resize or clear: redraw every cell
  bool tooSmall_ = false;        // the window is below 80x25 and shows the notice
  int cursorShape_ = -1;         // the curs_set value last given
  bool inputClosed_ = false;     // the keyboard is gone
  bool restored_ = false;
  std::map<std::pair<int, int>, short> pairs_;  // (foreground, background) -> pair
};

// Whether standard input and output are both a terminal.
bool runningInTerminal();
