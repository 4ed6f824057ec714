#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/plain_transcript.h"
#include "console/posix_keyboard.h"
#include "console/posix_signal_service.h"
#include "console/terminal.h"
#include "run/posix_signals.h"
#include "run/signal_wait.h"

// The game in plain lines of text, for screen readers, braille displays and editors' shell
// buffers: no alternate screen, no cursor addressing, no colour and no redraw; each row is
// written once, in order (PlainTranscript), and the line being typed is echoed as it grows.
// Keys, the break, Ctrl+Z and every signal are as in the full-screen terminal: the game's
// thread is the one writer, and every wait watches RunSignals' pipe.
class PlainTerminal : public Terminal, public SignalWait {
 public:
  struct Hooks {
    std::function<void(int requestsSoFar)> onBreak;          // every break request, counted from 1
    std::function<void(std::int64_t monotonicNs)> stopping;  // the run stops itself (Ctrl+Z)
    std::function<void(std::int64_t monotonicNs)> resumed;   // and runs again
  };

  explicit PlainTerminal(RunSignals& signals);
  ~PlainTerminal() override;
  PlainTerminal(const PlainTerminal&) = delete;
  PlainTerminal& operator=(const PlainTerminal&) = delete;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  void present(const Screen& screen) override;
  Key waitKey() override;
  std::optional<Key> takeReadyKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  void waitUntil(std::int64_t deadlineNs) override;

  // Ends the last line and gives the terminal its modes back. Safe to call more than once.
  void restore();
  // Writes `text` as a line of its own: what the player should know while the run ends.
  void showClosingLine(std::string_view text);

 private:
  void serviceSignals();
  [[noreturn]] void dieOf(int signal);
  void suspend();
  void send(std::string_view bytes);

  RunSignals& signals_;
  Hooks hooks_;
  PlainTranscript transcript_;
  bool lineOpen_ = false;      // the last bytes written did not end a line
  bool restored_ = false;      // the terminal has been given back for good
  bool outputClosed_ = false;  // writing failed: the terminal is gone
  BreakRequests breaks_;
  bool serving_ = false;     // serviceSignals() is running (no nesting)
  bool cannotStop_ = false;  // in the background, SIGTTOU does not stop the run
  PosixKeyboard keyboard_;
};
