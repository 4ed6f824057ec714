#include "quiz/question_wrap.h"

#include "text/utf8.h"

namespace {

// Breaks one line (no line break in it) into rows.
void wrapLine(std::string_view line, std::size_t width, std::vector<std::string_view>& rows) {
  while (utf8CharacterCount(line) > width) {
    // The byte offset just past `width` characters, and the last space up to there.
    std::size_t at = 0;
    std::size_t lastSpace = std::string_view::npos;
    for (std::size_t characters = 0; characters <= width && at < line.size(); ++characters) {
      if (line[at] == ' ') lastSpace = at;
      at += decodeUtf8(line.substr(at)).length;
    }
    std::size_t cut = at;
    if (lastSpace != std::string_view::npos && lastSpace > 0) {
      cut = lastSpace;
    } else {
      // No space to break at: the first `width` characters.
      cut = 0;
      for (std::size_t characters = 0; characters < width; ++characters) {
        cut += decodeUtf8(line.substr(cut)).length;
      }
    }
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
