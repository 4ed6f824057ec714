#include "quiz/question_bank.h"

#include <algorithm>
#include <cmath>

const QuestionRecord& fetchQuestion(int recordNumber) {
  return questionBank()[static_cast<std::size_t>(recordNumber - 1)];
}

int unaskedCount(const AskedMarks& marks) {
  return static_cast<int>(std::count(marks.mark.begin() + 1, marks.mark.end(), 0));
}

void clearMarks(AskedMarks& marks) { marks.mark.fill(0); }

int recordNumberFor(double u) { return 1 + static_cast<int>(std::floor(QuestionBankSize * u)); }

int drawQuestion(RandomSource& random, AskedMarks& marks) {
  for (;;) {
    const int record = recordNumberFor(nextRandom(random));
    auto& mark = marks.mark[static_cast<std::size_t>(record)];
    if (mark == 0) {
      mark = 1;
      return record;
    }
  }
}
