#pragma once

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"

// An in-memory terminal for tests: keys come from a script, the screen is
// only remembered. When the script runs out, waitKey reports the end of
// input, so a test that reads more than it scripted ends instead of hanging.
class ScriptedTerminal : public Terminal {
 public:
  // What the console had last shown when it started waiting for a key.
  struct Wait {
    bool cursorVisible;
    int cursorRow;
    int cursorColumn;
  };

  void present(const Screen& screen) override;
  Key waitKey() override;
  // With keysReady(true), every scripted key counts as arrived already, as
  // in a paste: the editor may take them all without waiting.
  std::optional<Key> takeReadyKey() override;
  bool takeBreakRequest() override;
  void discardPendingKeys() override;

  // Script: keys in the order the player presses them.
  void pushKey(Key key);
  void pushText(std::string_view text);  // one Character key per character
  void pushLine(std::string_view text);  // the text, then Enter
  void pushEnter() { pushKey({KeyKind::Enter}); }
  void pushBackspace() { pushKey({KeyKind::Backspace}); }
  void pushEscape() { pushKey({KeyKind::Escape}); }
  void pushLeft() { pushKey({KeyKind::LeftArrow}); }
  void pushBreak() { pushKey({KeyKind::Break}); }
  void pushIgnored() { pushKey({KeyKind::Ignored}); }

  void keysReady(bool ready) { keysReady_ = ready; }

  // The break key combination, as pressed between two looks.
  void requestBreak() { breakRequested_ = true; }
  bool breakPending() const { return breakRequested_; }

  std::size_t pendingKeys() const { return keys_.size(); }
  int presentCount() const { return presents_; }
  int breakTestCount() const { return breakTests_; }
  int discardCount() const { return discards_; }
  // One entry per waitKey call, the script's end included.
  const std::vector<Wait>& waits() const { return waits_; }
  // The screen as last presented (a blank model before the first present).
  const Screen& shown() const { return shown_; }

 private:
  std::deque<Key> keys_;
  bool breakRequested_ = false;
  bool keysReady_ = false;  // takeReadyKey hands out scripted keys
  int presents_ = 0;
  int breakTests_ = 0;
  int discards_ = 0;
  std::vector<Wait> waits_;
  Screen shown_;
};
