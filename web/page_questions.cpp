#include "web/page_questions.h"

#include <cstdint>
#include <string>

#include "questions/question_file.h"
#include "text/shown_text.h"

PageQuestions readPageQuestions(std::string_view fileName, std::string_view text,
                                std::string_view category) {
  PageQuestions result;
  // As the desktop names a file in its messages: nothing in a name may drive what shows it.
  const std::string name = shownText(fileName);
  result.name = name;
  std::optional<QuestionFormat> format = formatForName(fileName);
  if (!format && !isTextFileName(fileName)) {
    result.messages = unknownEndingError(name);
    return result;
  }
  if (text.size() > LargestQuestionFileBytes) {
    // As the desktop's loader says it.
    constexpr std::uint64_t Megabyte = 1024 * 1024;
    result.messages = name + ": larger than the " +
                      std::to_string(LargestQuestionFileBytes / Megabyte) +
                      " MB a question file may have\n";
    return result;
  }
  if (!format) format = formatForText(text);
  QuestionFileReading reading = readQuestionText(*format, text);
  if (reading.errors.empty() && !category.empty()) {
    if (const auto error = keepCategory(reading, category)) reading.errors.push_back({0, *error});
  }
  if (!reading.errors.empty()) {
    result.messages = errorLines(name, reading.errors);
    return result;
  }
  findUnshowableCharacters(reading);
  result.messages = checkReport(name, reading);
  result.reading = std::move(reading);
  return result;
}
