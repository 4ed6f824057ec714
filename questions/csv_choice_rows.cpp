/*
 * Turns one row of a multiple-choice table into a question of the list. The filled answer cells
 * are gathered with their column numbers, the right answer's number is checked against them, and
 * the list is touched only after the checks have passed. A row without a question or with an
 * unusable number goes to the errors; one that can be read but has too few choices or several
 * right ones goes to the left-out notes. Either way it adds no question.
 */
#include "questions/csv_choice_rows.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "questions/file_text.h"

namespace csv {
namespace {

// The numbers in a multiple-choice template's column of right answers: "2", "1,3" or "1 3".
std::vector<std::size_t> choiceNumbers(std::string_view text, bool& readable) {
  std::vector<std::size_t> numbers;
  readable = true;
  std::size_t number = 0;
  bool inNumber = false;
  // The added comma closes the last number: "1,3" would otherwise give only 1.
  for (const char c : std::string(text) + ",") {
    if (c >= '0' && c <= '9') {
      number = number * 10 + static_cast<std::size_t>(c - '0');
      inNumber = true;
      // Nothing in the loop sets `readable` back to true, so a run of digits long enough to
      // overflow `number` is still refused.
      if (number > 99) readable = false;
    } else if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      if (inNumber) numbers.push_back(number);
      number = 0;
      inNumber = false;
    } else {
      readable = false;
    }
  }
  return numbers;
}

}  // namespace

void readChoiceRow(const Row& row, const Columns& columns, QuestionFileReading& reading) {
  std::string buffer;
  const std::string_view asked =
      withoutFinalQuestionMark(oneLine(fieldAt(row, columns.question), buffer));
  if (isBlank(asked)) {
    reading.errors.push_back({row.line, "a row without a question"});
    return;
  }
  std::vector<std::pair<std::size_t, std::string>> choices;  // its number, its text
  for (std::size_t n = 0; n < columns.choices.size(); ++n) {
    std::string choiceBuffer;
    const std::string_view text =
        trimmedView(oneLine(fieldAt(row, columns.choices[n]), choiceBuffer));
    // Empty cells are passed over but the numbers still count columns: with cells 1 and 3 filled,
    // the choices are numbered 1 and 3.
    if (!text.empty()) choices.emplace_back(n + 1, std::string(text));
  }
  bool readable = true;
  const std::vector<std::size_t> right =
      choiceNumbers(fieldText(row, columns.rightChoices), readable);
  if (!readable || right.empty()) {
    reading.errors.push_back(
        {row.line, "the right answer's number " + quoted(fieldText(row, columns.rightChoices)) +
                       " is not a number from 1 to " + std::to_string(columns.choices.size())});
    return;
  }
  // A number can be within the columns and still fail here, when its cell is empty.
  for (const std::size_t number : right) {
    if (std::none_of(choices.begin(), choices.end(),
                     [&](const auto& c) { return c.first == number; })) {
      reading.errors.push_back({row.line, "the right answer's number " + std::to_string(number) +
                                              " names no answer of the row"});
      return;
    }
  }
  if (choices.size() < 2) {
    reading.leftOut.push_back({row.line, "a multiple-choice question with fewer than two choices"});
    return;
  }
  if (right.size() > 1) {
    reading.leftOut.push_back({row.line, "a multiple-choice question with several right choices"});
    return;
  }
  QuestionList& list = reading.list;
  ListedQuestion question;
  question.line = row.line;
  question.judging = Judging::Choice;
  question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
  std::string shown;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The number is the column's, but the letter comes from the place among the filled cells: with
    // columns 1 and 3 filled, a right answer of 3 is shown as b.
    const bool isRight = choices[i].first == right.front();
    if (isRight) shown = std::string(1, static_cast<char>('a' + i)) + ") " + choices[i].second;
    list.answers.push_back({keepText(list, choices[i].second),
                            {},
                            static_cast<std::int8_t>(isRight ? FullMarks : 0)});
  }
  question.answerCount = static_cast<std::uint32_t>(choices.size());
  question.shownAnswer = keepText(list, shown);
  question.question = keepText(list, asked);
  list.questions.push_back(question);
}
}  // namespace csv
