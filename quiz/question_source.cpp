#include "quiz/question_source.h"

#include "quiz/answer_judging.h"
#include "quiz/question_bank.h"

namespace {

const ListedQuestion& listed(const QuestionList& file, int recordNumber) {
  return file.questions[static_cast<std::size_t>(recordNumber - 1)];
}

}  // namespace

int questionCount(const QuestionList* file) {
  return file == nullptr ? QuestionBankSize : static_cast<int>(file->questions.size());
}

AskedQuestion fetchAsked(const QuestionList* file, int recordNumber) {
  if (file == nullptr) {
    const QuestionRecord& record = fetchQuestion(recordNumber);
    return {record.question, record.answer, record.reference, false};
  }
  const ListedQuestion& question = listed(*file, recordNumber);
  return {textOf(*file, question.question), textOf(*file, question.shownAnswer),
          textOf(*file, question.reference), true};
}

bool judgeAnswer(const QuestionList* file, int recordNumber, std::string_view typed) {
  if (file == nullptr) return typed == fetchQuestion(recordNumber).answer;
  return isRightAnswer(*file, listed(*file, recordNumber), typed);
}
