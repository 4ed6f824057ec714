#include "web/page_questions.h"

#include <cstdint>
#include <string>

#include "questions/question_file.h"
#include "text/shown_text.h"

PageQuestions readPageQuestions(std::string_view fileName, std::string_view text) {
  PageQuestions result;
  // As the desktop names a file in its messages: nothing in a name may drive what shows it.
  const std::string name = shownText(fileName);
  result.name = name;
  if (text.size() > LargestQuestionFileBytes) {
    // As the desktop's loader says it.
    constexpr std::uint64_t Megabyte = 1024 * 1024;
    result.messages = name + ": larger than the " +
                      std::to_string(LargestQuestionFileBytes / Megabyte) +
                      " MB a question file may have\n";
    return result;
  }
  const std::optional<QuestionFormat> format = chooseFormat(fileName, text);
  if (!format) {
    result.messages = unknownEndingError(name, text);
    return result;
  }
  QuestionFileReading reading = readQuestionText(*format, text);
  if (!reading.errors.empty()) {
    result.messages = errorLines(name, reading.errors);
    return result;
  }
  reading.list.name = name;  // the title screen's, escaped as every message's
  findUnshowableCharacters(reading);
  result.messages = checkReport(name, reading);
  result.reading = std::move(reading);
  return result;
}
