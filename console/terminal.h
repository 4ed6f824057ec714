#pragma once

#include <optional>

#include "console/screen.h"

enum class KeyKind {
  Character,  // a printable character: codes 32..126, or a UTF-8 character beyond ASCII
  Enter,
  Backspace,
  LeftArrow,
  Escape,
  EraseLine,   // Ctrl+U, as shells have it: the whole line, as Escape does
  EraseWord,   // Ctrl+W, as shells have it: back to the start of the last word
  EndOfFile,   // Ctrl+D: on an empty line, ends the run as a break does
  Ignored,     // any other key: the line editor does nothing with it
  Break,       // the break key combination was pressed
  EndOfInput,  // the keyboard is gone (terminal closed); ends the run like a break
};

struct Key {
  KeyKind kind = KeyKind::Ignored;
  char32_t character = 0;  // for KeyKind::Character
};

// What the console needs of the platform: a display that shows the screen
// model, and a keyboard. The real one is the terminal; tests use an
// in-memory one with scripted keys.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the model as it stands now, cursor included.
  virtual void present(const Screen& screen) = 0;
  // Waits (sleeping) for the next key press, oldest first. Returns Break when
  // the break request is set (and clears it), EndOfInput when input ended.
  virtual Key waitKey() = 0;
  // The next key if it has arrived already (or Break, as waitKey), without
  // waiting; nothing when none is there. Lets the editor take a paste as one
  // batch and show it once. A terminal that cannot tell has none ready.
  virtual std::optional<Key> takeReadyKey() { return std::nullopt; }
  // Tests and clears the break request without waiting.
  virtual bool takeBreakRequest() = 0;
  // Throws away every key press not yet read.
  virtual void discardPendingKeys() = 0;
};
