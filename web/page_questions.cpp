#include "web/page_questions.h"

#include "quiz/question_file.h"

PageQuestions readPageQuestions(std::string_view name, std::string_view text) {
  PageQuestions result;
  const std::optional<QuestionFormat> format = formatForName(name);
  if (!format) {
    result.messages = unknownEndingError(name);
    return result;
  }
  if (text.size() > LargestQuestionFileBytes) {
    result.messages = std::string(name) + ": the file is too large for a question file\n";
    return result;
  }
  BankReading reading = readQuestionText(*format, text);
  if (!reading.errors.empty()) {
    result.messages = errorLines(name, reading.errors);
    return result;
  }
  result.messages = checkReport(name, reading);
  result.reading = std::move(reading);
  return result;
}
