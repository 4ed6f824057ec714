#include "tests/support/screen_text.h"

#include "text/utf8.h"

std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenColumns; ++column) {
    const ScreenCell& cell = cellAt(screen, row, column);
    if (cell.character == WideRightHalf) continue;  // the wide character before it stands for it
    appendUtf8(text, cell.character);
    for (const char32_t mark : cell.marks) {
      if (mark != 0) appendUtf8(text, mark);
    }
  }
  return text;
}

std::string trimmedRowText(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> screenRows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenRows; ++row) rows.push_back(trimmedRowText(screen, row));
  return rows;
}

TextAttribute attributeAt(const Screen& screen, int row, int column) {
  return cellAt(screen, row, column).attribute;
}

bool rowHasAttribute(const Screen& screen, int row, const TextAttribute& attribute) {
  for (int column = 1; column <= ScreenColumns; ++column) {
    if (attributeAt(screen, row, column) != attribute) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const TextAttribute& attribute) {
  out << int{attribute.foregroundColour} << '/' << int{attribute.backgroundColour};
  if (attribute.blink) out << " blink";
  return out;
}
