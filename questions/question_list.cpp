#include "questions/question_list.h"

std::string_view textOf(const QuestionList& list, TextSpan span) {
  return std::string_view(list.texts).substr(span.offset, span.size);
}

TextSpan keepText(QuestionList& list, std::string_view text) {
  const TextSpan span{static_cast<std::uint32_t>(list.texts.size()),
                      static_cast<std::uint32_t>(text.size())};
  list.texts += text;
  return span;
}

int questionCount(const QuestionList& list) { return static_cast<int>(list.questions.size()); }

AskedQuestion fetchAsked(const QuestionList& list, int recordNumber) {
  const ListedQuestion& question = list.questions[static_cast<std::size_t>(recordNumber - 1)];
  AskedQuestion asked{textOf(list, question.question),
                      textOf(list, question.shownAnswer),
                      textOf(list, question.reference),
                      {},
                      list.wrapsAtSpaces};
  if (question.judging == Judging::Choice) {
    for (std::uint32_t i = 0; i < question.answerCount; ++i) {
      asked.choices.push_back(textOf(list, list.answers[question.firstAnswer + i].text));
    }
  }
  return asked;
}
