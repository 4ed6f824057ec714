#include "questions/answer_judging.h"

#include <algorithm>
#include <span>

#include "text/letter_case.h"
#include "text/unicode_normalisation.h"

namespace {

std::string_view withoutSurroundingSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::span<const ListedAnswer> answersOf(const QuestionList& list, const ListedQuestion& question) {
  return std::span(list.answers).subspan(question.firstAnswer, question.answerCount);
}

Verdict verdictFor(const QuestionList& list, const ListedQuestion& question,
                   const ListedAnswer* typed) {
  if (typed == nullptr) return {false, 0, textOf(list, question.wrongFeedback)};
  const std::string_view feedback = textOf(list, typed->feedback);
  if (typed->weight == 0) {
    return {false, 0, feedback.empty() ? textOf(list, question.wrongFeedback) : feedback};
  }
  return {true, typed->weight, feedback};
}

// Of the answers that `matches`, the one worth most; null when none does.
template <typename Matches>
const ListedAnswer* bestAnswer(std::span<const ListedAnswer> answers, Matches matches) {
  const ListedAnswer* best = nullptr;
  for (const ListedAnswer& answer : answers) {
    if (matches(answer) && (best == nullptr || answer.weight > best->weight)) best = &answer;
  }
  return best;
}

bool withinRange(const DecimalNumber& number, const NumberRange& range) {
  return compareDecimal(number, range.low) >= 0 && compareDecimal(number, range.high) <= 0;
}

}  // namespace

std::optional<DecimalNumber> typedNumber(std::string_view typed) {
  typed = typed.substr(0, typed.find_last_not_of(' ') + 1);
  if (typed.starts_with('+')) typed.remove_prefix(1);
  if (typed.empty() || typed.front() == '+') return std::nullopt;
  return parseDecimal(typed);
}

std::string forgivingForm(std::string_view text) {
  return withSmallLetters(withoutMarks(withoutSurroundingSpaces(text)));
}

std::optional<bool> truthOf(std::string_view typed) {
  const std::string word = withSmallLetters(withoutSurroundingSpaces(typed));
  if (word == "y" || word == "yes" || word == "t" || word == "true") return true;
  if (word == "n" || word == "no" || word == "f" || word == "false") return false;
  return std::nullopt;
}

std::optional<std::size_t> choiceOf(std::string_view typed) {
  typed = withoutSurroundingSpaces(typed);
  if (typed.size() != 1) return std::nullopt;
  const char letter = typed.front();
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  return std::nullopt;
}

Verdict judgeAnswer(const QuestionList& list, const ListedQuestion& question,
                    std::string_view typed, bool forgiving) {
  const std::span<const ListedAnswer> answers = answersOf(list, question);
  switch (question.judging) {
    case Judging::Exact:
    case Judging::IgnoringCase: {
      const bool blind = forgiving || question.judging == Judging::IgnoringCase;
      const std::string key = forgiving ? forgivingForm(typed)
                              : blind   ? withSmallLetters(typed)
                                        : std::string(typed);
      return verdictFor(list, question, bestAnswer(answers, [&](const ListedAnswer& answer) {
                          const std::string_view text = textOf(list, answer.text);
                          if (forgiving) return forgivingForm(text) == key;
                          return blind ? withSmallLetters(text) == key : text == key;
                        }));
    }
    case Judging::YesOrNo: {
      const std::optional<bool> truth = truthOf(typed);
      const bool right = truth && *truth == (textOf(list, question.shownAnswer) == "y");
      return verdictFor(list, question, right ? &answers.front() : nullptr);
    }
    case Judging::Choice: {
      const std::optional<std::size_t> choice = choiceOf(typed);
      return verdictFor(list, question,
                        choice && *choice < answers.size() ? &answers[*choice] : nullptr);
    }
    case Judging::NumberInRange: {
      const std::optional<DecimalNumber> number =
          typedNumber(forgiving ? withoutSurroundingSpaces(typed) : typed);
      const NumberRange* best = nullptr;
      if (number) {
        for (const NumberRange& range :
             std::span(list.ranges).subspan(question.firstAnswer, question.answerCount)) {
          if (withinRange(*number, range) && (best == nullptr || range.weight > best->weight)) {
            best = &range;
          }
        }
      }
      if (best == nullptr) return {false, 0, textOf(list, question.wrongFeedback)};
      const std::string_view feedback = textOf(list, best->feedback);
      if (best->weight == 0) {
        return {false, 0, feedback.empty() ? textOf(list, question.wrongFeedback) : feedback};
      }
      return {true, best->weight, feedback};
    }
  }
  return {};
}

Verdict judgeAnswer(const QuestionList& list, int recordNumber, std::string_view typed,
                    bool forgiving) {
  const ListedQuestion& question = list.questions[static_cast<std::size_t>(recordNumber - 1)];
  // Keys send marks in the order they are typed; the file's text is in canonical order.
  if (list.typedInNfc && !isSurelyNfc(typed))
    return judgeAnswer(list, question, toNfc(typed), forgiving);
  return judgeAnswer(list, question, typed, forgiving);
}

bool isRightAnswer(const QuestionList& list, const ListedQuestion& question, std::string_view typed,
                   bool forgiving) {
  return judgeAnswer(list, question, typed, forgiving).right;
}
