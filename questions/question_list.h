#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "questions/decimal_number.h"

// A list of questions the game asks: the built-in bank's or a file's, in their order. Their texts
// live in one block, or stay where they are in the file's own bytes when they need no change, and
// each question refers to its parts of them, so that a large file costs little more than its own
// size and is not copied.

// How a typed answer is judged.
enum class Judging : std::uint8_t {
  Exact,          // the same characters as one of the answers, letter case included
  IgnoringCase,   // one of the answers, letter case ignored
  NumberInRange,  // a number within one of the ranges
  YesOrNo,        // a word for true ("y") or for false ("n"), in any letter case
  Choice,         // the right choice: its letter, in either case, or its text
  Choices,        // several right choices, their letters typed together; weights add up
};

// A part of QuestionList::texts, or, with InFileBytes set in its offset, of
// QuestionList::fileBytes.
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// A flag in TextSpan::offset; every question file is far smaller than the 2 GB it leaves.
constexpr std::uint32_t InFileBytes = 1u << 31;

constexpr int FullMarks = 100;  // the weight of an answer that is wholly right

// One of a question's answers, or one of its choices: what it says, what the verdict adds when it
// is typed, and how right it is (0 wrong, FullMarks right, between: partly right; below 0, a
// choice of several that takes marks away).
struct ListedAnswer {
  TextSpan text;
  TextSpan feedback;
  std::int8_t weight = FullMarks;
};

// Right numbers from low to high, both included, in exact decimal.
struct NumberRange {
  DecimalNumber low;
  DecimalNumber high;
  TextSpan feedback;
  std::uint8_t weight = FullMarks;
};

struct ListedQuestion {
  TextSpan question;              // as shown before the input marker
  TextSpan shownAnswer;           // what a verdict names as the correct answer
  TextSpan reference;             // where to look it up; empty when there is nothing to cite
  TextSpan wrongFeedback;         // what the verdict adds to any wrong answer without its own
  TextSpan generalFeedback;       // what every verdict adds last, right or wrong
  std::uint32_t firstAnswer = 0;  // into answers, or into ranges for NumberInRange
  std::uint32_t answerCount = 0;
  std::uint32_t category = 0;  // into categories; 0 is the file's start, before any category
  Judging judging = Judging::Exact;
  bool starIsWildcard = false;  // a "*" in an answer stands for any run of characters
  int line = 0;                 // the file's line where the question begins
};

// Where a question list came from, which says how its questions are asked and judged.
enum class QuestionSource {
  // The built-in bank: questions printed as they are, the answer line read as the line input's
  // text (up to a comma), a typed answer compared byte by byte as typed.
  BuiltInBank,
  // A question file: a question longer than its row breaks between words, the answer line is
  // taken whole (commas included), and a typed answer is normalised to NFC before it is judged.
  File,
};

struct QuestionList {
  std::string texts;
  // The bytes of the file the list was read from, kept alive by fileOwner; empty when the reader
  // was given no owner, and then every text is copied into `texts`.
  std::string_view fileBytes;
  std::shared_ptr<const void> fileOwner;
  std::vector<ListedAnswer> answers;
  std::vector<NumberRange> ranges;
  std::vector<ListedQuestion> questions;
  // "$CATEGORY:" paths in the order the file names them; the first is the empty path.
  std::vector<std::string> categories{std::string()};
  // Where each "$CATEGORY:" line puts its category in force: (its line, its index), in order.
  std::vector<std::pair<int, std::uint32_t>> categoryLines;
  std::string name;  // the file's as the title screen names it; empty for the built-in bank
  QuestionSource source = QuestionSource::File;
};

std::string_view textOf(const QuestionList& list, TextSpan span);
// Makes the list's texts views of `bytes` where they can be, `owner` keeping them alive.
void keepFileBytes(QuestionList& list, std::string_view bytes, std::shared_ptr<const void> owner);
// Keeps a text: a view of it when it lies in the list's fileBytes, a copy in its block otherwise.
TextSpan keepText(QuestionList& list, std::string_view text);

// One question as the game asks it.
struct AskedQuestion {
  std::string_view question;
  std::string_view answer;           // what a verdict names as the correct answer
  std::string_view reference;        // where to look it up; empty when there is nothing to cite
  std::string_view generalFeedback;  // what every verdict adds last
  std::vector<std::string_view> choices;  // a multiple-choice question's, in the file's order
  bool severalRight = false;              // its right choices are typed together
  bool wrapsAtSpaces = false;             // a question longer than its row breaks between words
};

// Whether a file's question ends in punctuation of its own ("... on Mount Carmel.", "Complete:"),
// after which the answer line's question mark would be one too many.
bool endsInOwnPunctuation(std::string_view question);

// Record numbers run from 1 to questionCount.
int questionCount(const QuestionList& list);
// The question with number recordNumber, as the game asks it.
AskedQuestion fetchQuestion(const QuestionList& list, int recordNumber);

// What kind of question a file holds beyond those asked, and every problem found on the way, by
// the line where it is.
struct FileNote {
  int line = 0;  // 0: the file as a whole
  std::string what;
  friend bool operator==(const FileNote&, const FileNote&) = default;
};

// A question file as read: the questions it asks, the errors that refuse it, the questions it
// leaves out, and what a teacher is told besides (--check's warnings).
struct QuestionFileReading {
  QuestionList list;
  std::vector<FileNote> errors;
  std::vector<FileNote> leftOut;
  std::vector<FileNote> warnings;
  bool oneCategory = false;   // keepCategory kept only one category's questions
  std::string separatorName;  // a CSV file's: "commas", "semicolons" or "tabs"; empty for GIFT
  // Not empty for a file that was not UTF-8: the encoding it was read in, and how to save it as
  // UTF-8 (questions/file_encoding.h).
  std::string encodingNote;
  // A CSV file's: how its first lines and its columns were read, for --check.
  std::vector<std::string> layoutNotes;
};
