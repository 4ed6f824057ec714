#include "app/question_file_option.h"

#include <cstdio>

#include "app/command_line.h"
#include "console/posix_locale_codeset.h"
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
  std::string errors;
  std::optional<QuestionFileReading> reading = readQuestionFile(
      path, choice, [&path] { return loadFile(path, LargestQuestionFileBytes); }, errors);
  if (!reading) printTo(stderr, errors);
  return reading;
}

int checkQuestionFile(const std::string& path, const QuestionFileChoice& choice) {
  std::optional<QuestionFileReading> reading = loadQuestionFile(path, choice);
  if (!reading) return 1;
  // Only a teacher's check needs them; a game does not wait for them. What the terminal can show
  // is the locale's to say: a game in it shows every character beyond ASCII as a question mark
  // unless it takes UTF-8.
  findUnshowableCharacters(*reading, userLocaleTakesUtf8());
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
