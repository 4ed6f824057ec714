#pragma once

#include <termios.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
  // screen; the keys not yet read are discarded. Safe to call more than once.
  void restore();
  // Shows `text` on the last row, which the game never prints on, from now
  // until the display is given back: what the player should know while the
  // run ends. Safe from the signal watcher; skipped while output is blocked.
  void showClosingLine(std::string_view text);

 private:
  void giveBackNow();
  void leaveForSuspend();
  void resumeAfterSuspend();
  Screen shownModel() const;
  void followWindowSize(std::string& out);
  void send(const std::string& bytes);
  void readInput(bool& paused);
  bool readAvailableInput();

  SignalWatcher& signals_;
  std::timed_mutex mutex_;  // the output side is used from the game's thread and from the
                            // signal watcher's (resize, Ctrl+Z, fatal signals): one at a time
  ScreenPainter painter_;
  std::string frame_;                       // the bytes of one present, sent with one write
  std::optional<Screen> model_;             // the latest model, kept to redraw after a resize
  bool tooSmall_ = false;                   // the window is below 80x25 and shows the notice
  bool outputClosed_ = false;               // writing failed: the terminal is gone
  bool restored_ = false;                   // the display has been given back for good
  bool suspendLocked_ = false;              // Ctrl+Z holds mutex_ until the run is continued
  std::atomic<bool> resizePending_{false};  // the watcher could not redraw: the next frame does
  std::string closingLine_;                 // shown on the last row while the run ends
  bool haveModes_ = false;                  // standard input's modes could be read
  std::optional<termios> foundModes_;       // the modes the run found
  std::string restoreBytes_;                // what gives the display back
  KeySequences keySequences_;
  std::string pendingInput_;  // bytes read but not yet taken as keys
  bool inputClosed_ = false;  // the keyboard is gone
};

// Whether standard input and output are both a terminal.
bool runningInTerminal();
