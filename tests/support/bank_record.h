#pragma once

#include <cstddef>

#include "quiz/question_bank.h"

// The built-in bank's record with number recordNumber (1 to 250), as the tests name the question
// the game will ask.
inline const QuestionRecord& bankRecord(int recordNumber) {
  return questionBank()[static_cast<std::size_t>(recordNumber - 1)];
}
