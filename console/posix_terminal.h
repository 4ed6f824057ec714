#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/posix_keyboard.h"
#include "console/posix_signal_service.h"
#include "console/screen_painter.h"
#include "console/terminal.h"
#include "run/posix_signals.h"
#include "run/signal_wait.h"

// The screen model shown in the user's terminal, and the keyboard read from it. This is the only
// place that talks to the terminal: its description comes from the terminfo database
// (terminfo_description.h), the drawing is our own ScreenPainter, the keys our own decoder.
//
// One writer: only the game's thread comes here, and it is the only one that writes to the
// terminal or changes its modes. Signals reach it through RunSignals' pipe, which every wait of
// the game's thread watches: for a key, for the terminal to take a frame, for the music
// (waitUntil). So a resize is redrawn, Ctrl+Z hands the terminal over, and a signal that ends
// the run ends it within milliseconds, whatever the game was waiting for. Frames go out through
// a non-blocking descriptor; a terminal that stops reading (Ctrl+S) only delays the game's own
// output, never a signal, and an exit then writes what it can without waiting.
//
// In the background (started with &, or Ctrl+Z then bg) the run neither draws nor reads keys: it
// stops, as a job that touches its terminal there is stopped (SIGTTOU), until the shell gives it
// the terminal and continues it (fg).
class PosixTerminal : public Terminal, public SignalWait {
 public:
  // What the run does at moments only the terminal sees, on the game's thread.
  struct Hooks {
    std::function<void(int requestsSoFar)> onBreak;          // every break request, counted from 1
    std::function<void(std::int64_t monotonicNs)> stopping;  // the run stops itself (Ctrl+Z)
    std::function<void(std::int64_t monotonicNs)> resumed;   // and runs again
  };

  // `highContrast` (--contrast): every colour pair at 4.5:1 or more on a 256-colour terminal.
  explicit PosixTerminal(RunSignals& signals, bool highContrast = false);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  void present(const Screen& screen) override;
  Key waitKey() override;
  std::optional<Key> takeReadyKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  void waitUntil(std::int64_t deadlineNs) override;

  // Gives the display back as it was found: modes, cursor, the shell's screen; the keys not yet
  // read are discarded. Safe to call more than once.
  void restore();
  // Shows `text` on the last row, which the game never prints on, from now until the display is
  // given back: what the player should know while the run ends.
  void showClosingLine(std::string_view text);

 private:
  void serviceSignals();
  [[noreturn]] void dieOf(int signal);
  void suspend();
  bool stopUntilForeground();
  void continued();
  void takeBack();
  void adoptShellModes();
  void redraw();
  bool drawable() const { return !restored_ && !away_ && !outputClosed_; }
  Screen shownModel() const;
  void followWindowSize(std::string& out);
  bool send(const std::string& bytes);
  bool awaitInput();

  RunSignals& signals_;
  Hooks hooks_;
  ScreenPainter painter_;
  std::string frame_;            // the bytes of one present, sent with one write
  std::optional<Screen> model_;  // the latest model, kept to redraw
  bool tooSmall_ = false;        // the window is below 80x25 and shows the notice
  bool outputClosed_ = false;    // writing failed: the terminal is gone
  bool restored_ = false;        // the display has been given back for good
  bool away_ = false;            // given back for Ctrl+Z and not yet taken again
  bool screenShown_ = false;     // the game's screen is on the terminal (entered, not left):
                                 // also after a stop from outside, which never left it
  bool redrawDue_ = false;       // the whole screen is to be drawn afresh
  BreakRequests breaks_;
  bool serving_ = false;          // serviceSignals() is running (no nesting)
  std::uint64_t generation_ = 0;  // counts redraws and hand-overs: a frame cut short by one
                                  // is not finished
  std::string closingLine_;       // shown on the last row while the run ends
  bool haveModes_ = false;        // standard input's modes could be read
  termios gameModes_{};           // the modes the game reads keys in
  // Started in the background: the modes found were not the shell's own.
  bool foundInBackground_ = false;
  bool cannotStop_ = false;  // in the background, SIGTTOU does not stop the run
  PosixKeyboard keyboard_;
};

// Whether standard input and output are both a terminal.
bool runningInTerminal();
// Whether that terminal is the controlling terminal of the game's session: only then do its
// Ctrl+C, Ctrl+Z and hang-up reach the game (a game started with setsid from a shell gets none).
bool terminalIsOurs();
