#pragma once

#include <string_view>

#include "questions/question_list.h"

// Reads a question file in Aiken, the plain multiple-choice format teachers type and learning
// platforms export:
//   Which kinsman married Ruth?
//   A. Boaz
//   B) Obed
//   ANSWER: A
// A question is one line, its choices each "X." or "X)" and a space before the text, lettered
// from A in order, then "ANSWER:" and the letter of the right choice. Blank lines between
// questions may be there or not. Every problem is noted with its line; the questions that are
// whole are kept either way.
QuestionFileReading readAikenQuestions(std::string_view text);

// Whether the text is Aiken: a line "ANSWER: X" right after a choice line, before anything that
// is no part of a question of that shape.
bool looksLikeAiken(std::string_view text);
