#pragma once

#include "questions/csv_layout.h"
#include "questions/csv_rows.h"
#include "questions/question_list.h"

namespace csv {

// A row of a multiple-choice template: the question, its answers 1 to N, and the numbers of the
// right ones, read as a multiple-choice question; one with several right answers is left out.
void readChoiceRow(const Row& row, const Columns& columns, QuestionFileReading& reading);

}  // namespace csv
