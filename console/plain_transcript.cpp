#include "console/plain_transcript.h"

#include <algorithm>
#include <cstring>

#include "text/utf8.h"

namespace {

// What a terminal's line discipline writes to take one character back.
constexpr std::string_view EraseOne = "\b \b";

}  // namespace

bool terminalWantsPlainText(const char* term) {
  return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
}

std::vector<std::string> PlainTranscript::rowCells(const Screen& screen, int row,
                                                   int columns) const {
  std::vector<std::string> cells;
  for (int column = 1; column <= columns; ++column) {
    const ScreenCell& cell = cellAt(screen, row, column);
    std::string text;
    if (cell.character == WideRightHalf) {
      // The wide character's left half is written whole; this half has no text of its own.
    } else if (cell.character < 0x80) {
      text.push_back(static_cast<char>(cell.character));
    } else if (!unicode_) {
      text.push_back('?');
    } else {
      appendUtf8(text, cell.character);
    }
    for (const char32_t mark : cell.marks) {
      if (mark != 0 && unicode_) appendUtf8(text, mark);
    }
    cells.push_back(std::move(text));
  }
  return cells;
}

// Writes what differs between the cells written on the line and `cells`: the ones after the
// first difference are taken back, and the rest of `cells` written.
void PlainTranscript::bringRowTo(const std::vector<std::string>& cells, std::string& out) {
  const auto [left, right] =
      std::mismatch(written_.begin(), written_.end(), cells.begin(), cells.end());
  const std::size_t same = static_cast<std::size_t>(left - written_.begin());
  for (std::size_t i = same; i < written_.size(); ++i) out += EraseOne;
  for (auto cell = right; cell != cells.end(); ++cell) out += *cell;
  written_ = cells;
}

std::string PlainTranscript::follow(const Screen& screen) {
  std::string out;
  if (!started_ || screen.clears != clears_) {
    // A cleared screen starts again from its top row, on a line of its own.
    if (!written_.empty()) out += '\n';
    written_.clear();
    started_ = true;
    clears_ = screen.clears;
    line_ = screen.rowsScrolled + 1;
  }
  const std::uint64_t cursorLine =
      screen.rowsScrolled + static_cast<std::uint64_t>(screen.cursorRow);
  // Rows the cursor has left are finished: all of their text, without the spaces after it.
  for (; line_ < cursorLine; ++line_) {
    if (line_ > screen.rowsScrolled) {
      const int row = static_cast<int>(line_ - screen.rowsScrolled);
      std::vector<std::string> cells = rowCells(screen, row, screen.width);
      std::size_t length = cells.size();
      while (length > written_.size() && cells[length - 1] == " ") --length;
      cells.resize(length);
      bringRowTo(cells, out);
    }
    out += '\n';
    written_.clear();
  }
  if (line_ == cursorLine) {
    bringRowTo(rowCells(screen, screen.cursorRow, std::min(screen.cursorColumn - 1, screen.width)),
               out);
  }
  return out;
}
