#pragma once

#include <optional>
#include <string_view>

#include "quiz/question_list.h"

// Whether the typed answer is the record's answer. Exactly: the same characters, letter case
// and trailing spaces included. Forgiving: letter case and the spaces before and after the
// typed text do not count, for players who find the exact rule harsh.
bool isRightAnswer(std::string_view typed, std::string_view answer, bool forgiving);

// Whether the typed answer (as the answer line gives it) is right for a question of the list.
bool isRightAnswer(const QuestionList& list, const ListedQuestion& question,
                   std::string_view typed);

// The number a typed answer states: an optional sign, digits with at most one point, an optional
// exponent, nothing else but the trailing spaces the answer line keeps; nothing for any other text.
std::optional<double> typedNumber(std::string_view typed);
