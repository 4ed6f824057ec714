#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "questions/decimal_number.h"
#include "questions/question_list.h"

// What the verdict says of a typed answer.
struct Verdict {
  bool right = false;
  int weight = 0;             // of the answer typed: FullMarks, or less for a partly right one
  std::string_view feedback;  // the file's words for what was typed; empty when it has none
};

// The typed answer (as the answer line gives it) judged against a question of the list, as its
// judging says. Forgiving: letter case, accents and the spaces before and after the text never
// count, whatever the question's judging, for players who find the exact rule harsh.
Verdict judgeAnswer(const QuestionList& list, const ListedQuestion& question,
                    std::string_view typed, bool forgiving = false);
Verdict judgeAnswer(const QuestionList& list, int recordNumber, std::string_view typed,
                    bool forgiving);
bool isRightAnswer(const QuestionList& list, const ListedQuestion& question, std::string_view typed,
                   bool forgiving = false);

// The number a typed answer states, in the decimal forms parseDecimal takes, with nothing else but
// the trailing spaces the answer line keeps (and a leading "+"); nothing for any other text.
std::optional<DecimalNumber> typedNumber(std::string_view typed);

// The text as --forgiving compares it: no spaces before or after it, every capital small, every
// accent and other combining mark left out.
std::string forgivingForm(std::string_view text);

// Whether the typed word means true or false ("y", "yes", "t", "true"; "n", "no", "f", "false",
// in any letter case); nothing for another word.
std::optional<bool> truthOf(std::string_view typed);

// The choice a typed letter names: "a" or "A" is 0; nothing for anything else.
std::optional<std::size_t> choiceOf(std::string_view typed);
