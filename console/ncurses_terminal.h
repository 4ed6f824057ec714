#pragma once

#include <termios.h>

#include <mutex>
#include <optional>
#include <string>

#include "console/key_decoder.h"
#include "console/posix_signals.h"
#include "console/screen_painter.h"
#include "console/terminal.h"

// The screen model shown in the user's terminal, and the keyboard read from
// it. This is the only place that talks to the terminal: its description
// comes from the terminfo database (through ncurses' terminfo layer), the
// drawing is our own ScreenPainter, the keys our own decoder.
class NcursesTerminal : public Terminal {
 public:
  explicit NcursesTerminal(SignalWatcher& signals);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  Key waitKey() override;
  std::optional<Key> takeReadyKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  // Gives the display back as it was found: modes, cursor, the shell's
  // screen. Safe to call more than once.
  void restore();

 private:
  void followWindowSize(std::string& out);
  void send(const std::string& bytes);
  void readInput(bool& paused);
  bool readAvailableInput();

  SignalWatcher& signals_;
  std::mutex mutex_;  // the output side is used from the game's thread and, on a
                      // resize, the signal watcher's: one at a time
  ScreenPainter painter_;
  std::string frame_;            // the bytes of one present, sent with one write
  std::optional<Screen> model_;  // the latest model, kept to redraw after a resize
  bool tooSmall_ = false;        // the window is below 80x25 and shows the notice
  bool outputClosed_ = false;    // writing failed: the terminal is gone
  bool restored_ = false;
  std::string restoreBytes_;  // what gives the display back
  KeySequences keySequences_;
  std::string pendingInput_;  // bytes read but not yet taken as keys
  bool inputClosed_ = false;  // the keyboard is gone
};

// Whether standard input and output are both a terminal.
bool runningInTerminal();
