#pragma once

#include <string_view>

#include "quiz/question_list.h"

// The questions a run asks: the built-in bank, or the questions of a file that replace it (null:
// the built-in bank). Record numbers run from 1 to questionCount in either.

// One question as the game asks it.
struct AskedQuestion {
  std::string_view question;
  std::string_view answer;     // what a verdict names as the correct answer
  std::string_view reference;  // where to look it up; empty when there is nothing to cite
  bool wrapsAtSpaces = false;  // a file's question longer than its row breaks between words
};

int questionCount(const QuestionList* file);
AskedQuestion fetchAsked(const QuestionList* file, int recordNumber);
// Whether the typed answer is right: the built-in bank's answers compare exactly, a file's as
// its question says.
bool judgeAnswer(const QuestionList* file, int recordNumber, std::string_view typed);
