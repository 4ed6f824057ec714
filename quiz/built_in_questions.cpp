#include "quiz/built_in_questions.h"

#include "quiz/question_bank.h"

namespace {

QuestionList listOfBank() {
  QuestionList list;
  list.source = QuestionSource::BuiltInBank;
  for (const QuestionRecord& record : questionBank()) {
    ListedQuestion question;
    question.question = keepText(list, record.question);
    question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
    question.answerCount = 1;
    list.answers.push_back({keepText(list, record.answer), {}, FullMarks});
    question.shownAnswer = list.answers.back().text;
    // The bank's records always cite something, a single space where there is nothing to cite,
    // and the verdict prints it as it is.
    question.reference = keepText(list, record.reference);
    question.judging = Judging::Exact;
    list.questions.push_back(question);
  }
  return list;
}

}  // namespace

const QuestionList& builtInQuestions() {
  static const QuestionList list = listOfBank();
  return list;
}
