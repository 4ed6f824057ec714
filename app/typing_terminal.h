#pragma once

#include <optional>

#include "console/terminal.h"
#include "sound/tone_output.h"

// The terminal as the console sees it, telling the sound when the player types: the answer's
// Enter will soon bring the buzz or a reward tune, and a device closed in the silence gets ready
// meanwhile.
class TypingTerminal final : public Terminal {
 public:
  TypingTerminal(Terminal& terminal, ToneOutput& output) : terminal_(terminal), output_(output) {}

  void present(const Screen& screen) override { terminal_.present(screen); }
  Key waitKey() override { return noted(terminal_.waitKey()); }
  std::optional<Key> takeReadyKey() override {
    std::optional<Key> key = terminal_.takeReadyKey();
    if (key) noted(*key);
    return key;
  }
  bool takeBreakRequest() override { return terminal_.takeBreakRequest(); }
  void discardPendingKeys() override { terminal_.discardPendingKeys(); }

 private:
  Key noted(Key key) {
    if (key.kind == KeyKind::Character) output_.soundExpected();
    return key;
  }

  Terminal& terminal_;
  ToneOutput& output_;
};
