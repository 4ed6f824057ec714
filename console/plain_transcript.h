#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

// The screen model written as plain lines of text, for screen readers, braille displays and
// editors' shell buffers: each row the game prints becomes one line, written once and in order,
// with no colour, no cursor addressing and no redraw. The row the cursor is on is written up to
// the cursor as it grows, so that a prompt is there before its answer and each typed character
// is echoed; a character erased on it is taken back as a terminal's line discipline does
// (backspace, space, backspace).
class PlainTranscript {
 public:
  // `unicode`: the terminal takes UTF-8; otherwise each character beyond ASCII is written "?".
  explicit PlainTranscript(bool unicode) : unicode_(unicode) {}

  // The bytes that bring what was written up to `screen`.
  std::string follow(const Screen& screen);

 private:
  void bringRowTo(const std::vector<std::string>& cells, std::string& out);
  std::vector<std::string> rowCells(const Screen& screen, int row, int columns) const;

  bool unicode_;
  bool started_ = false;
  std::uint64_t clears_ = 0;
  std::uint64_t line_ = 0;            // the line being written, counted as rowsScrolled + row
  std::vector<std::string> written_;  // the cells written on it so far, each as its text
};

// Whether the terminal named by TERM cannot take a full-screen game: "dumb" or no TERM at all
// (an editor's shell buffer, a braille console), where the game plays in plain lines.
bool terminalWantsPlainText(const char* term);
