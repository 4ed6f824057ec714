#include "app/question_file_option.h"

#include <cstdio>
#include <utility>

#include "app/command_line.h"
#include "questions/file_loader.h"
#include "questions/question_file.h"
#include "text/shown_text.h"

namespace {

void printTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The file's name as messages show it: a name may hold anything, an escape sequence or a bidi
// override too, and the message must not drive the terminal.
std::string shownName(const std::string& path) { return shownText(path); }

}  // namespace

std::optional<QuestionFileReading> loadQuestionFile(const std::string& path,
                                                    const QuestionFileChoice& choice) {
  const std::string name = shownName(path);
  LoadedFile file = loadFile(path, LargestQuestionFileBytes);
  if (!file.error.empty()) {
    printTo(stderr, name + ": " + shownText(file.error) + "\n");
    return std::nullopt;
  }
  const std::optional<QuestionFormat> format = chooseFormat(
      path, file.bytes, choice.format.empty() ? std::nullopt : formatNamed(choice.format));
  if (!format) {
    printTo(stderr, unknownEndingError(name, file.bytes));
    return std::nullopt;
  }
  QuestionFileReading reading = readQuestionText(*format, file.bytes, std::move(file.storage));
  if (reading.errors.empty() && !choice.category.empty()) {
    if (const auto error = keepCategory(reading, choice.category)) {
      reading.errors.push_back({0, *error});
    }
  }
  if (!reading.errors.empty()) {
    printTo(stderr, errorLines(name, reading.errors));
    return std::nullopt;
  }
  reading.list.name = name;  // the title screen's, escaped as every message's
  return reading;
}

int checkQuestionFile(const std::string& path, const QuestionFileChoice& choice) {
  std::optional<QuestionFileReading> reading = loadQuestionFile(path, choice);
  if (!reading) return 1;
  // Only a teacher's check needs them; a game does not wait for them.
  findUnshowableCharacters(*reading);
  return writeAndClose(stdout, checkReport(shownName(path), *reading), stderr);
}

int listQuestionFile(const std::string& path, const QuestionFileChoice& choice) {
  const std::optional<QuestionFileReading> reading = loadQuestionFile(path, choice);
  if (!reading) return 1;
  return writeAndClose(stdout, questionListing(shownName(path), *reading), stderr);
}

void reportLeftOut(const std::string& path, const QuestionFileReading& reading) {
  printTo(stderr, leftOutLine(shownName(path), reading));
}
