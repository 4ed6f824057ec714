#include "web/page_questions.h"

#include <string>

#include "questions/question_file.h"
#include "text/shown_text.h"

PageQuestions readPageQuestions(std::string_view fileName, std::string_view text,
                                std::string_view category) {
  PageQuestions result;
  result.name = shownText(fileName);
  // The page's bytes are the caller's: the questions keep copies of their texts.
  const auto load = [text]() -> LoadedFile {
    if (text.size() > LargestQuestionFileBytes) {
      return {{}, nullptr, tooLargeReason(LargestQuestionFileBytes)};
    }
    return {text, nullptr, {}};
  };
  std::optional<QuestionFileReading> reading = readQuestionFile(
      fileName, {.format = {}, .category = std::string(category), .columns = {}}, load,
      result.messages);
  if (!reading) return result;
  findUnshowableCharacters(*reading, true);  // the page's terminal takes UTF-8
  result.messages = checkReport(result.name, *reading);
  result.reading = std::move(reading);
  return result;
}
