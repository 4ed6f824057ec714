#include "text/shown_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace {

constexpr char32_t LastC1Control = 0x9F;

std::string hexByte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

// Appends the first character of `text` (not empty) as a message shows it; returns its bytes.
std::size_t appendShown(std::string& shown, std::string_view text) {
  const auto byte = static_cast<unsigned char>(text.front());
  // Printable ASCII, the common case, is itself.
  if (byte >= 0x20 && byte < 0x7F) {
    shown += text.front();
    return 1;
  }
  const Utf8Character read = decodeUtf8(text);
  if (!read.valid) {
    shown += hexByte(byte);
  } else if (read.character == '\n') {
    shown += "\\n";
  } else if (read.character < 0x80) {
    shown += hexByte(byte);
  } else if (isEscapedInMessages(read.character)) {
    shown += "<" + codePointName(read.character) + ">";
  } else {
    shown += text.substr(0, read.length);
  }
  return read.length;
}

}  // namespace

bool isEscapedInMessages(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= LastC1Control)) return true;
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string shownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) at += appendShown(shown, text.substr(at));
  return shown;
}

std::string quotedText(std::string_view text, std::size_t characters) {
  std::string shown = "\"";
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    if (count == characters) {
      shown += "...";
      break;
    }
    at += appendShown(shown, text.substr(at));
  }
  return shown + "\"";
}

std::string codePointName(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}
