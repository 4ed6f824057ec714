#include "questions/file_text.h"

#include <algorithm>
#include <cstdio>

#include "text/shown_text.h"
#include "text/unicode_normalisation.h"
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

std::string_view composedText(std::string_view text, std::string& storage) {
  text = withoutByteOrderMark(text);
  if (isSurelyNfc(text)) return text;
  storage = toNfc(text);
  return storage;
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

namespace {

constexpr int LargestBookWords = 3;  // "Song of Songs"

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

}  // namespace

bool isScriptureReference(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  if (isDigit(text[at]) && at + 1 < text.size() && text[at + 1] == ' ') at += 2;  // "1 Kings"
  int words = 0;
  while (at < text.size() && isLetter(text[at])) {
    while (at < text.size() && isLetter(text[at])) ++at;
    if (at < text.size() && text[at] == '.') ++at;
    if (++words > LargestBookWords || at >= text.size() || text[at] != ' ') return false;
    ++at;
  }
  if (words == 0 || at >= text.size() || !isDigit(text[at])) return false;
  // Chapter, verse and ranges: "7", "7:12", "25:9-10", "1:1-2:3", "3:1, 5".
  while (at < text.size() && isDigit(text[at])) {
    at = digitsFrom(text, at);
    if (at < text.size() && (text[at] == ':' || text[at] == '-') && at + 1 < text.size() &&
        isDigit(text[at + 1])) {
      ++at;
    } else if (text.substr(at).starts_with(", ") && at + 2 < text.size() && isDigit(text[at + 2])) {
      at += 2;
    }
  }
  const std::string_view rest = text.substr(at);
  return rest.empty() || rest.starts_with(" --") || rest.starts_with(";") || rest.starts_with(" (");
}
