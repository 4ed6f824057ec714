#pragma once

#include <optional>
#include <string_view>

#include "quiz/question_list.h"

// Whether the typed answer (as the answer line gives it) is right for a question of the list.
bool isRightAnswer(const QuestionList& list, const ListedQuestion& question,
                   std::string_view typed);

// The number a typed answer states: an optional sign, digits with at most one point, an optional
// exponent, nothing else but the trailing spaces the answer line keeps; nothing for any other text.
std::optional<double> typedNumber(std::string_view typed);
