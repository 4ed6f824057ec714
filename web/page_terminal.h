#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_painter.h"
#include "console/terminal.h"

// The console's terminal on the page: an xterm emulator of exactly 80 by 25 cells, drawn by
// the same ScreenPainter as in a real terminal, with a fixed table of xterm's control
// sequences in place of a terminfo entry. The emulator's key bytes go to the same key decoder;
// Ctrl+C (byte 3) and the page's stop button are the break request, counted by the page.
//
// One thread: the game's, suspended in talverin_page_wait while the page runs.
class PageTerminal final : public Terminal {
 public:
  // What the run does when a break request arrives, however the game is waiting.
  using BreakHook = std::function<void(int requestsSoFar)>;

  PageTerminal();
  void onBreak(BreakHook hook) { onBreak_ = std::move(hook); }

  void present(const Screen& screen) override;
  Key waitKey() override;
  std::optional<Key> takeReadyKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  // Takes what the page has sent (keys, break requests): called after every wait.
  void serviceEvents();
  // Shows `text` on the last row, which the game never prints on, while the run ends.
  void showClosingLine(std::string_view text);
  // The run is over: the cursor hidden, the screen left as it is for the page's end notice.
  void restore();

 private:
  Screen shownModel() const;
  void send();

  ScreenPainter painter_;
  std::string frame_;            // the bytes of one present
  std::optional<Screen> model_;  // the latest model
  std::string closingLine_;      // shown on the last row while the run ends
  std::string pendingInput_;     // key bytes not yet taken as keys
  int breaksSeen_ = 0;           // break requests acted on
  bool breakRequested_ = false;  // one not yet taken by the console
  bool restored_ = false;
  BreakHook onBreak_;
};

// The control sequences of the page's emulator: xterm's, 16 colours, UTF-8.
TerminalControls pageControls();
