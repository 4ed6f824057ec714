#include "quiz/question_list.h"

std::string_view textOf(const QuestionList& list, TextSpan span) {
  return std::string_view(list.texts).substr(span.offset, span.size);
}

TextSpan keepText(QuestionList& list, std::string_view text) {
  const TextSpan span{static_cast<std::uint32_t>(list.texts.size()),
                      static_cast<std::uint32_t>(text.size())};
  list.texts += text;
  return span;
}
