#include "quiz/question_wrap.h"

#include "console/screen.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

// The cells a character takes: a combining mark none (it sits on the one before), a wide
// character two, any other (and a broken byte) one.
std::size_t cellsOf(const Utf8Character& read) {
  if (!read.valid || read.character < 0x80) return 1;
  if (isCombiningMark(read.character)) return 0;
  return isWideCharacter(read.character) ? 2 : 1;
}

// Breaks one line (no line break in it) into rows.
void wrapLine(std::string_view line, std::size_t width, std::vector<std::string_view>& rows) {
  while (cellCount(line) > width) {
    // The byte offset of the first character that does not fit, and the last space before it.
    std::size_t at = 0;
    std::size_t cells = 0;
    std::size_t lastSpace = std::string_view::npos;
    while (at < line.size()) {
      const Utf8Character read = decodeUtf8(line.substr(at));
      if (cells + cellsOf(read) > width) break;
      if (line[at] == ' ') lastSpace = at;
      cells += cellsOf(read);
      at += read.length;
    }
    // A space right after the row's last character breaks there too.
    if (at < line.size() && line[at] == ' ') lastSpace = at;
    std::size_t cut = lastSpace != std::string_view::npos && lastSpace > 0 ? lastSpace : at;
    // No space to break at, and nothing fits: one character a row all the same.
    if (cut == 0) cut = decodeUtf8(line).length;
    rows.push_back(line.substr(0, cut));
    line.remove_prefix(cut);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  rows.push_back(line);
}

}  // namespace

std::vector<std::string_view> wrappedRows(std::string_view text, int width) {
  std::vector<std::string_view> rows;
  for (;;) {
    const std::size_t lineBreak = text.find('\n');
    wrapLine(text.substr(0, lineBreak), static_cast<std::size_t>(width), rows);
    if (lineBreak == std::string_view::npos) return rows;
    text.remove_prefix(lineBreak + 1);
  }
}
