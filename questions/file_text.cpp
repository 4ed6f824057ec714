#include "questions/file_text.h"

#include <algorithm>
#include <cstdio>

#include "text/shown_text.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t QuotedCharacters = 40;
constexpr char32_t LastC1Control = 0x9F;

bool isControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= LastC1Control);
}

std::string hexByte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

}  // namespace

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  return text;
}

void findUnshowableText(std::string_view text, std::vector<FileNote>& errors) {
  int line = 1;
  bool noted = false;  // this line has its note already
  for (std::size_t at = 0; at < text.size();) {
    // Most of a file is printable ASCII on lines, which needs no decoding.
    const PlainRun plain = printableAsciiLines(text.substr(at));
    at += plain.length;
    if (plain.lineFeeds > 0) {
      line += static_cast<int>(plain.lineFeeds);
      noted = false;
    }
    if (at >= text.size()) break;
    const char byte = text[at];
    if (byte == '\n' || (byte == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++line;
      noted = false;
      ++at;
      continue;
    }
    const Utf8Character read = decodeUtf8(text.substr(at));
    at += read.length;
    if (noted || byte == '\t' || byte == '\r') continue;
    if (!read.valid) {
      errors.push_back({line, "text that is not UTF-8 (the byte " +
                                  hexByte(static_cast<unsigned char>(byte)) +
                                  "); save the file as UTF-8"});
      noted = true;
    } else if (isControl(read.character)) {
      errors.push_back({line, "a control character (" + codePointName(read.character) + ")"});
      noted = true;
    }
  }
}

std::string quoted(std::string_view text) { return quotedText(text, QuotedCharacters); }

std::string onOneLine(std::string_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return c == '\t' || c == '\n' || c == '\r'; })) {
    return std::string(text);
  }
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  return line;
}

std::string_view withoutFinalQuestionMark(std::string_view question) {
  const std::size_t last = question.find_last_not_of(' ');
  if (last == std::string_view::npos || question[last] != '?') return question;
  question = question.substr(0, last);
  return question.substr(0, question.find_last_not_of(' ') + 1);
}
