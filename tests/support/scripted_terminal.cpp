#include "tests/support/scripted_terminal.h"

#include "text/utf8.h"

void ScriptedTerminal::present(const Screen& screen) {
  ++presents_;
  shown_ = screen;
}

Key ScriptedTerminal::waitKey() {
  waits_.push_back({shown_.cursorVisible, shown_.cursorRow, shown_.cursorColumn});
  if (keys_.empty()) return {KeyKind::EndOfInput};
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> ScriptedTerminal::takeReadyKey() {
  if (!keysReady_ || keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ScriptedTerminal::takeBreakRequest() {
  ++breakTests_;
  const bool requested = breakRequested_;
  breakRequested_ = false;
  return requested;
}

void ScriptedTerminal::discardPendingKeys() {
  ++discards_;
  keys_.clear();
}

void ScriptedTerminal::pushKey(Key key) { keys_.push_back(key); }

void ScriptedTerminal::pushText(std::string_view text) {
  // UTF-8: one key per character, as the key decoder gives them.
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    pushKey({KeyKind::Character, read.character});
    at += read.length;
  }
}

void ScriptedTerminal::pushLine(std::string_view text) {
  pushText(text);
  pushEnter();
}
