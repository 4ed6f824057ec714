#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questions/decimal_number.h"
#include "questions/question_list.h"

// What the verdict says of a typed answer.
struct Verdict {
  bool right = false;
  int weight = 0;        // of the answer typed: FullMarks, or less for a partly right one
  std::string feedback;  // the file's words for what was typed; empty when it has none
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

// The choice a typed letter names: "a", "A", "a)" or "a." is 0; nothing for anything else.
std::optional<std::size_t> choiceOf(std::string_view typed);

// The choices typed letters name, for a question with several right: the letters together, in
// any order, apart or not by spaces or commas, each may be with its ")" or "."; nothing when
// the text is anything else or names a choice twice.
std::optional<std::vector<std::size_t>> choicesOf(std::string_view typed);

// The text with each curly quote and apostrophe as the straight one a keyboard types, so that an
// editor's autocorrect in the file never makes an answer that no one can type.
std::string withStraightQuotes(std::string_view text);

// Whether `text` is what `pattern` says, each unescaped "*" of the pattern standing for any run of
// characters (none included) and "\*" for a star itself.
bool matchesWildcards(std::string_view pattern, std::string_view text);
