#include "quiz/question_bank.h"

#include <algorithm>
#include <cmath>

int unaskedCount(const AskedMarks& marks) {
  return static_cast<int>(std::count(marks.mark.begin() + 1, marks.mark.end(), 0));
}

void clearMarks(AskedMarks& marks) { std::fill(marks.mark.begin(), marks.mark.end(), 0); }

void clearMarks(AskedMarks& marks, int records) {
  marks.mark.assign(static_cast<std::size_t>(records) + 1, 0);
}

int recordNumberFor(double u, int records) { return 1 + static_cast<int>(std::floor(records * u)); }

int drawQuestion(RandomSource& random, AskedMarks& marks) {
  const auto records = static_cast<int>(marks.mark.size() - 1);
  for (;;) {
    const int record = recordNumberFor(nextRandom(random), records);
    auto& mark = marks.mark[static_cast<std::size_t>(record)];
    if (mark == 0) {
      mark = 1;
      return record;
    }
  }
}
