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
  if (typed == nullptr) return {false, 0, std::string(textOf(list, question.wrongFeedback))};
  const std::string_view feedback = textOf(list, typed->feedback);
  if (typed->weight <= 0) {
    return {false, 0,
            std::string(feedback.empty() ? textOf(list, question.wrongFeedback) : feedback)};
  }
  return {true, typed->weight, std::string(feedback)};
}

// The one choice the typed text names: its letter, or its own text (exactly, or as --forgiving
// compares them).
std::optional<std::size_t> namedChoice(const QuestionList& list,
                                       std::span<const ListedAnswer> choices,
                                       std::string_view typed, bool forgiving) {
  if (const auto letter = choiceOf(typed); letter && *letter < choices.size()) return letter;
  const std::string key = forgiving ? forgivingForm(typed) : withStraightQuotes(typed);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::string_view text = textOf(list, choices[i].text);
    if (forgiving ? forgivingForm(text) == key : withStraightQuotes(text) == key) return i;
  }
  return std::nullopt;
}

// Several right choices: what the chosen ones' weights add up to, from 0 to full marks, as
// the feedback of each chosen one in turn.
Verdict severalChoicesVerdict(const QuestionList& list, const ListedQuestion& question,
                              std::span<const ListedAnswer> choices, std::string_view typed,
                              bool forgiving) {
  std::optional<std::vector<std::size_t>> chosen = choicesOf(typed);
  if (chosen && std::any_of(chosen->begin(), chosen->end(),
                            [&](std::size_t i) { return i >= choices.size(); })) {
    chosen.reset();
  }
  if (!chosen) {
    if (const auto one = namedChoice(list, choices, typed, forgiving)) chosen.emplace({*one});
  }
  if (!chosen) return {false, 0, std::string(textOf(list, question.wrongFeedback))};
  int total = 0;
  std::string feedback;
  for (const std::size_t i : *chosen) {
    total += choices[i].weight;
    const std::string_view own = textOf(list, choices[i].feedback);
    if (!own.empty()) feedback += (feedback.empty() ? "" : " ") + std::string(own);
  }
  total = std::clamp(total, 0, FullMarks);
  if (total == 0 && feedback.empty()) feedback = textOf(list, question.wrongFeedback);
  return {total > 0, total, feedback};
}

bool sameAnswer(std::string_view answer, std::string_view key, bool wildcards) {
  return wildcards ? matchesWildcards(answer, key) : answer == key;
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
  return withSmallLetters(withoutMarks(withStraightQuotes(withoutSurroundingSpaces(text))));
}

std::optional<bool> truthOf(std::string_view typed) {
  const std::string word = withSmallLetters(withoutSurroundingSpaces(typed));
  if (word == "y" || word == "yes" || word == "t" || word == "true") return true;
  if (word == "n" || word == "no" || word == "f" || word == "false") return false;
  return std::nullopt;
}

std::optional<std::size_t> choiceOf(std::string_view typed) {
  typed = withoutSurroundingSpaces(typed);
  if (typed.size() == 2 && (typed.back() == ')' || typed.back() == '.')) typed.remove_suffix(1);
  if (typed.size() != 1) return std::nullopt;
  const char letter = typed.front();
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  return std::nullopt;
}

std::optional<std::vector<std::size_t>> choicesOf(std::string_view typed) {
  std::vector<std::size_t> chosen;
  bool afterLetter = false;  // a letter's own ")" or "." may follow it
  for (const char c : typed) {
    if (c == ' ' || c == ',') {
      afterLetter = false;
    } else if ((c == ')' || c == '.') && afterLetter) {
      afterLetter = false;
    } else if (const auto letter = choiceOf(std::string_view(&c, 1))) {
      if (std::find(chosen.begin(), chosen.end(), *letter) != chosen.end()) return std::nullopt;
      chosen.push_back(*letter);
      afterLetter = true;
    } else {
      return std::nullopt;
    }
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::string withStraightQuotes(std::string_view text) {
  // Every curly quote is three bytes from E2 80 98 to E2 80 9F: most texts have none.
  if (text.find('\xE2') == std::string_view::npos) return std::string(text);
  std::string straight;
  straight.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size()) {
      const auto last = static_cast<unsigned char>(text[at + 2]);
      if (last >= 0x98 && last <= 0x9F) {
        straight += last <= 0x9B ? '\'' : '"';  // ‘ ’ ‚ ‛, then “ ” „ ‟
        at += 2;
        continue;
      }
    }
    straight += text[at];
  }
  return straight;
}

bool matchesWildcards(std::string_view pattern, std::string_view text) {
  // The classic backtracking match: at most one star is ever resumed, so the time stays linear
  // in the product of the two lengths at worst, and the answer line holds 255 characters.
  std::size_t p = 0, t = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
      continue;
    }
    if (p < pattern.size()) {
      const bool escaped = pattern[p] == '\\' && p + 1 < pattern.size() && pattern[p + 1] == '*';
      const char wanted = escaped ? '*' : pattern[p];
      if (wanted == text[t]) {
        p += escaped ? 2 : 1;
        ++t;
        continue;
      }
    }
    if (starAt == std::string_view::npos) return false;
    p = starAt + 1;
    t = ++resumeAt;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Verdict judgeAnswer(const QuestionList& list, const ListedQuestion& question,
                    std::string_view typed, bool forgiving) {
  const std::span<const ListedAnswer> answers = answersOf(list, question);
  switch (question.judging) {
    case Judging::Exact:
    case Judging::IgnoringCase: {
      const bool blind = forgiving || question.judging == Judging::IgnoringCase;
      const bool stars = question.starIsWildcard;
      // The built-in game compares byte by byte; a file's answers are matched as typed.
      const bool straight = list.source == QuestionSource::File;
      const std::string key = forgiving  ? forgivingForm(typed)
                              : blind    ? withSmallLetters(withStraightQuotes(typed))
                              : straight ? withStraightQuotes(typed)
                                         : std::string(typed);
      return verdictFor(list, question, bestAnswer(answers, [&](const ListedAnswer& answer) {
                          const std::string_view text = textOf(list, answer.text);
                          if (forgiving) return sameAnswer(forgivingForm(text), key, stars);
                          if (blind) {
                            return sameAnswer(withSmallLetters(withStraightQuotes(text)), key,
                                              stars);
                          }
                          return straight ? sameAnswer(withStraightQuotes(text), key, stars)
                                          : sameAnswer(text, key, stars);
                        }));
    }
    case Judging::YesOrNo: {
      const std::optional<bool> truth = truthOf(typed);
      const bool right = truth && *truth == (textOf(list, question.shownAnswer) == "y");
      return verdictFor(list, question, right ? &answers.front() : nullptr);
    }
    case Judging::Choice: {
      const std::optional<std::size_t> choice = namedChoice(list, answers, typed, forgiving);
      return verdictFor(list, question, choice ? &answers[*choice] : nullptr);
    }
    case Judging::Choices:
      return severalChoicesVerdict(list, question, answers, typed, forgiving);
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
      if (best == nullptr) {
        return {false, 0, std::string(textOf(list, question.wrongFeedback))};
      }
      const std::string_view feedback = textOf(list, best->feedback);
      if (best->weight == 0) {
        return {false, 0,
                std::string(feedback.empty() ? textOf(list, question.wrongFeedback) : feedback)};
      }
      return {true, best->weight, std::string(feedback)};
    }
  }
  return {};
}

Verdict judgeAnswer(const QuestionList& list, int recordNumber, std::string_view typed,
                    bool forgiving) {
  const ListedQuestion& question = list.questions[static_cast<std::size_t>(recordNumber - 1)];
  // Keys send marks in the order they are typed; the file's text is in canonical order.
  if (list.source == QuestionSource::File && !isSurelyNfc(typed))
    return judgeAnswer(list, question, toNfc(typed), forgiving);
  return judgeAnswer(list, question, typed, forgiving);
}

bool isRightAnswer(const QuestionList& list, const ListedQuestion& question, std::string_view typed,
                   bool forgiving) {
  return judgeAnswer(list, question, typed, forgiving).right;
}
