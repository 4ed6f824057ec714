#include "app/question_file_option.h"

#include <cstdio>

#include "console/utf8.h"
#include "quiz/file_loader.h"
#include "quiz/question_file.h"

namespace {

void printTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The file's name as messages show it: a name may hold anything, an escape sequence too, and
// the message must not drive the terminal.
std::string shownName(const std::string& path) {
  std::string shown;
  for (std::size_t at = 0; at < path.size();) {
    const Utf8Character read = decodeUtf8(std::string_view(path).substr(at));
    const bool control = read.character < 0x20 || (read.character >= 0x7f && read.character < 0xa0);
    if (!read.valid || control) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(path[at]));
      shown += code;
      ++at;
      continue;
    }
    shown.append(path, at, read.length);
    at += read.length;
  }
  return shown;
}

}  // namespace

std::optional<BankReading> loadQuestionFile(const std::string& path) {
  const std::string name = shownName(path);
  const std::optional<QuestionFormat> format = formatForName(path);
  if (!format) {
    printTo(stderr, unknownEndingError(name));
    return std::nullopt;
  }
  LoadedFile file = loadFile(path, LargestQuestionFileBytes);
  if (!file.error.empty()) {
    printTo(stderr, name + ": " + file.error + "\n");
    return std::nullopt;
  }
  BankReading reading = readQuestionText(*format, file.bytes);
  if (!reading.errors.empty()) {
    printTo(stderr, errorLines(name, reading.errors));
    return std::nullopt;
  }
  return reading;
}

int checkQuestionFile(const std::string& path) {
  const std::optional<BankReading> reading = loadQuestionFile(path);
  if (!reading) return 1;
  printTo(stdout, checkReport(shownName(path), *reading));
  return 0;
}

void reportLeftOut(const std::string& path, const BankReading& reading) {
  printTo(stderr, leftOutLine(shownName(path), reading));
}
