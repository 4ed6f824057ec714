#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "console/key_decoder.h"
#include "console/terminal.h"

// The modes the game reads keys in: one at a time and unechoed (the game echoes what it takes),
// the signal keys kept (Ctrl+C arrives as SIGINT), Enter as CR.
termios gameModes(termios modes);

// The keyboard on standard input: the bytes read from it and the keys they make. The one reader
// both terminals use, the full screen's and the plain one; each waits for it beside its signals.
class PosixKeyboard {
 public:
  explicit PosixKeyboard(KeySequences sequences = {}) : sequences_(std::move(sequences)) {}

  // Sleeps until the keyboard sends (when `watchKeyboard`), `wakeDescriptor` becomes readable,
  // or `timeoutMs` passes (-1: no limit); false when nothing came in time. What the keyboard
  // sent is kept to be taken as keys.
  bool await(int wakeDescriptor, bool watchKeyboard, int timeoutMs);
  // How long a wait may last while the start of a key sequence waits for the rest: the escape
  // delay, or no limit when nothing is pending.
  int escapeWaitMs() const;
  // The next key of the bytes read so far; `paused`: no byte followed in the escape delay, so an
  // unfinished sequence is taken as it is. Nothing when more bytes are needed or none are there.
  std::optional<Key> nextKey(bool paused);
  // Takes what the keyboard has sent already, without waiting; false when nothing was there.
  bool readAvailable();
  // The keyboard is gone (end of file, a hang-up) and every byte it sent has been taken.
  bool ended() const { return closed_ && pending_.empty(); }
  bool closed() const { return closed_; }
  // Throws away the bytes read and not yet taken.
  void discard() { pending_.clear(); }

 private:
  KeySequences sequences_;
  std::string pending_;  // bytes read but not yet taken as keys
  bool closed_ = false;  // the keyboard is gone
};
