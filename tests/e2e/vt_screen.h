#pragma once
// An emulated xterm-like terminal screen (libvterm): bytes a program writes
// go in, the screen it would show comes out. Rows and columns are 1-based,
// row 1 at the top, like the game's own numbering.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tests/e2e/cell_colour.h"

namespace e2e {

struct Cell {
  std::string text = " ";  // the cell's character(s) in UTF-8; " " when nothing was written
  CellColour foreground;   // as set by the program, before any reverse-video swap
  CellColour background;
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // reverse video: the terminal shows foreground and background swapped
  bool underline = false;
  bool italic = false;
};

struct CursorState {
  int row = 1;     // 1-based
  int column = 1;  // 1-based
  bool visible = true;

  bool operator==(const CursorState&) const = default;
};

class VtScreen {
 public:
  // Without `alternateScreen` the terminal ignores the switch to an alternate screen, as GNU
  // screen with altscreen off does: what a program drew stays on the one screen.
  VtScreen(int rows, int columns, bool alternateScreen = true);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // Interprets bytes the program wrote.
  void feed(std::string_view bytes);
  // Where the terminal's own answers go (replies to status queries, and the
  // byte sequences of keys made by pressKey). Until set they are dropped.
  void setReplyHandler(std::function<void(std::string_view)> handler);
  // Produces the bytes this terminal sends for a key, in the modes the
  // program has set (e.g. "\x1bOD" for Left in keypad-transmit mode).
  void pressKey(int vtermKey, int vtermModifiers);
  void pressCharacter(char32_t character, int vtermModifiers);

  void resize(int rows, int columns);
  int rows() const;
  int columns() const;

  // The whole row, exactly `columns()` characters for an ASCII row
  // (wide characters take their cells once).
  std::string rowText(int row) const;
  // The row without its trailing spaces.
  std::string rowTextTrimmed(int row) const;
  Cell cell(int row, int column) const;
  CursorState cursor() const;
  bool altScreenActive() const;
  int bellCount() const;
  // True when some row contains `text` (text running across rows is not matched).
  bool contains(std::string_view text) const;
  // Every row, numbered, with the cursor; for failure messages.
  std::string dump() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace e2e
