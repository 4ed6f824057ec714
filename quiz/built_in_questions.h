#pragma once

#include "questions/question_list.h"

// The built-in bank as a question list like a file's: its 250 records in bank order, each judged
// exactly (letter case and trailing spaces count, as the answer line gives the typed text), and
// printed as they are, never broken between words.
const QuestionList& builtInQuestions();
