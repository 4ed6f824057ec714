#include "web/page_questions.h"

#include "questions/question_file.h"

PageQuestions readPageQuestions(std::string_view name, std::string_view text) {
  PageQuestions result;
  std::optional<QuestionFormat> format = formatForName(name);
  // A Moodle export downloads as .txt: its text says the format, as on the desktop.
  if (!format && isTextFileName(name)) format = formatForText(text);
  if (!format) {
    result.messages = unknownEndingError(name);
    return result;
  }
  if (text.size() > LargestQuestionFileBytes) {
    result.messages = std::string(name) + ": the file is too large for a question file\n";
    return result;
  }
  QuestionFileReading reading = readQuestionText(*format, text);
  if (!reading.errors.empty()) {
    result.messages = errorLines(name, reading.errors);
    return result;
  }
  result.messages = checkReport(name, reading);
  result.reading = std::move(reading);
  return result;
}
