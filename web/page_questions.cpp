#include "web/page_questions.h"

#include <cstdint>
#include <string>

#include "quiz/question_file.h"

PageQuestions readPageQuestions(std::string_view name, std::string_view text) {
  PageQuestions result;
  const std::optional<QuestionFormat> format = formatForName(name);
  if (!format) {
    result.messages = unknownEndingError(name);
    return result;
  }
  if (text.size() > LargestQuestionFileBytes) {
    // As the desktop's loader says it.
    constexpr std::uint64_t Megabyte = 1024 * 1024;
    result.messages = std::string(name) + ": larger than the " +
                      std::to_string(LargestQuestionFileBytes / Megabyte) +
                      " MB a question file may have\n";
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
