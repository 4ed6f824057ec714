#include <array>

#include "questions/csv_reader.h"
#include "questions/file_text.h"

namespace {

constexpr std::array<char, 3> Separators{',', ';', '\t'};  // in the order a tie prefers them

}  // namespace

char findSeparator(std::string_view text) {
  text = withoutByteOrderMark(text);
  std::array<std::size_t, Separators.size()> counts{};
  bool quoted = false;
  bool anything = false;  // the record so far has more than line ends
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;  // a doubled quote inside quotes toggles twice
      anything = true;
      continue;
    }
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (anything) break;
      continue;
    }
    anything = anything || (c != ' ');
    for (std::size_t i = 0; i < Separators.size(); ++i) counts[i] += c == Separators[i] ? 1u : 0u;
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < Separators.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return Separators[best];
}

std::string_view separatorName(char separator) {
  switch (separator) {
    case ';':
      return "semicolons";
    case '\t':
      return "tabs";
    case '|':
      return "vertical bars";
    case ':':
      return "colons";
    case ' ':
      return "spaces";
    default:
      return "commas";
  }
}
