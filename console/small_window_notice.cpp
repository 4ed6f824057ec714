#include "console/small_window_notice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace {

using Paragraphs = std::vector<std::string_view>;

// From the full wording to the shortest; the first that fits is shown.
const std::array<Paragraphs, 6> Wordings{{
    {"Talverin needs a window of at least 80 columns by 25 rows.",
     "Please make this window larger."},
    {"Talverin needs a window of at least 80x25.", "Please make it larger."},
    {"Talverin needs 80x25."},
    {"Needs 80x25"},
    {"80x25"},
    {"!"},
}};

// Breaks a paragraph into lines of at most `width` at spaces; a word longer
// than a line is cut across lines.
void wrap(std::string_view paragraph, std::size_t width, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
    std::string_view word = paragraph.substr(at, end - at);
    at = end + 1;
    while (!word.empty()) {
      const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (needed <= width) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (line.empty()) {
        lines.emplace_back(word.substr(0, width));
        word.remove_prefix(width);
      } else {
        lines.push_back(std::move(line));
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> smallWindowNotice(int rows, int columns, int lastRowColumns) {
  if (rows <= 0 || columns <= 0) return {};
  const auto width = static_cast<std::size_t>(columns);
  const auto height = static_cast<std::size_t>(rows);
  const auto lastWidth = static_cast<std::size_t>(std::max(lastRowColumns, 0));
  for (const Paragraphs& wording : Wordings) {
    std::vector<std::string> lines;
    for (std::string_view paragraph : wording) wrap(paragraph, width, lines);
    if (lines.size() < height || (lines.size() == height && lines.back().size() <= lastWidth)) {
      return lines;
    }
  }
  return {};
}
