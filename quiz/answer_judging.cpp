#include "quiz/answer_judging.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "quiz/letter_case.h"

namespace {

// Ends of a range written in decimal and read into binary are seldom exact: a typed number
// this close to an end, relative to the numbers' size, is taken as that end.
constexpr double RelativeSlack = 1e-9;

bool withinRange(double number, const NumberRange& range) {
  const double scale = std::max({1.0, std::fabs(range.low), std::fabs(range.high)});
  const double slack = RelativeSlack * scale;
  return number >= range.low - slack && number <= range.high + slack;
}

std::span<const TextSpan> answersOf(const QuestionList& list, const ListedQuestion& question) {
  return std::span(list.answers).subspan(question.firstAnswer, question.answerCount);
}

}  // namespace

std::optional<double> typedNumber(std::string_view typed) {
  typed = typed.substr(0, typed.find_last_not_of(' ') + 1);
  if (!typed.empty() && typed.front() == '+') typed.remove_prefix(1);
  if (typed.empty() || typed.front() == '+') return std::nullopt;
  // Only the decimal forms: no "inf", "nan" or hexadecimal.
  for (const char c : typed) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

bool isRightAnswer(const QuestionList& list, const ListedQuestion& question,
                   std::string_view typed) {
  switch (question.judging) {
    case Judging::Exact:
      return std::ranges::any_of(answersOf(list, question),
                                 [&](TextSpan answer) { return textOf(list, answer) == typed; });
    case Judging::IgnoringCase: {
      const std::string folded = withSmallLetters(typed);
      return std::ranges::any_of(answersOf(list, question), [&](TextSpan answer) {
        return withSmallLetters(textOf(list, answer)) == folded;
      });
    }
    case Judging::YesOrNo:
      return withSmallLetters(typed) == textOf(list, question.shownAnswer);
    case Judging::NumberInRange: {
      const std::optional<double> number = typedNumber(typed);
      if (!number) return false;
      const auto ranges =
          std::span(list.ranges).subspan(question.firstAnswer, question.answerCount);
      return std::ranges::any_of(ranges,
                                 [&](const NumberRange& r) { return withinRange(*number, r); });
    }
  }
  return false;
}

namespace {

std::string_view withoutSurroundingSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool sameLetterCaseAside(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

bool isRightAnswer(std::string_view typed, std::string_view answer, bool forgiving) {
  if (!forgiving) return typed == answer;
  return sameLetterCaseAside(withoutSurroundingSpaces(typed), answer);
}
