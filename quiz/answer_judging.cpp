#include "quiz/answer_judging.h"

#include <algorithm>
#include <cctype>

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
