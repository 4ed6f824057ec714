#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Questions read from a file, in file order. Their texts live in one block, and each question
// refers to its parts of it, so that a large file costs little more than its own size.

// How a typed answer is judged.
enum class Judging : std::uint8_t {
  Exact,          // the same characters as one of the answers, letter case included
  IgnoringCase,   // one of the answers, letter case ignored
  NumberInRange,  // a number within one of the ranges
  YesOrNo,        // the one answer, "y" or "n", in either case
};

// A part of QuestionList::texts.
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// Right numbers from low to high, both included.
struct NumberRange {
  double low = 0;
  double high = 0;
};

struct ListedQuestion {
  TextSpan question;              // as shown before the input marker
  TextSpan shownAnswer;           // what a verdict names as the correct answer
  TextSpan reference;             // where to look it up; empty when there is nothing to cite
  std::uint32_t firstAnswer = 0;  // into answers, or into ranges for NumberInRange
  std::uint32_t answerCount = 0;
  Judging judging = Judging::Exact;
  int line = 0;  // the file's line where the question begins
};

struct QuestionList {
  std::string texts;
  std::vector<TextSpan> answers;
  std::vector<NumberRange> ranges;
  std::vector<ListedQuestion> questions;
};

std::string_view textOf(const QuestionList& list, TextSpan span);
// Keeps a text in the list's block.
TextSpan keepText(QuestionList& list, std::string_view text);

// What kind of question a file holds beyond those asked, and every problem found on the way, by
// the line where it is.
struct FileNote {
  int line = 0;  // 0: the file as a whole
  std::string what;
  friend bool operator==(const FileNote&, const FileNote&) = default;
};

// A question file as read: the questions it asks, the errors that refuse it, the questions it
// leaves out.
struct BankReading {
  QuestionList list;
  std::vector<FileNote> errors;
  std::vector<FileNote> leftOut;
};
