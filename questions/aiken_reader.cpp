/*
 * Cuts the text into trimmed, numbered lines and walks them by index: each call of readQuestion
 * takes the lines of one question and returns the index to go on from. A question is first scanned
 * to its end, then checked, and written to the list only when the checks have passed, so a refused
 * one leaves nothing behind there. Problems go to the errors or the left-out notes of the same
 * result, and the walk goes on. The format check shares the line helpers but stops at the first
 * answer line.
 */
#include "questions/aiken_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "questions/answer_typing.h"
#include "questions/file_text.h"

namespace {

constexpr std::string_view AnswerLine = "ANSWER:";
// Choices are lettered a to j, as in the game's other formats: more would not fit the letters a
// player expects.
constexpr std::size_t LargestChoiceCount = 10;

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "B. text" or "B) text": the letter's place from A, and the text.
struct ChoiceLine {
  std::size_t letter = 0;
  std::string_view text;
};

std::optional<ChoiceLine> choiceLine(std::string_view line) {
  // Lines come here trimmed, so a bare "A." is two characters long and does not count as a choice.
  if (line.size() < 3 || line[0] < 'A' || line[0] > 'Z') return std::nullopt;
  if ((line[1] != '.' && line[1] != ')') || (line[2] != ' ' && line[2] != '\t')) {
    return std::nullopt;
  }
  return ChoiceLine{static_cast<std::size_t>(line[0] - 'A'), trim(line.substr(3))};
}

bool isAnswerLine(std::string_view line) { return line.starts_with(AnswerLine); }

// The answer line's letter, or nothing when it holds anything else.
std::optional<std::size_t> answerLetter(std::string_view line) {
  const std::string_view letter = trim(line.substr(AnswerLine.size()));
  if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return std::nullopt;
  return static_cast<std::size_t>(letter[0] - 'A');
}

struct Line {
  std::string_view text;  // trimmed
  int number = 0;
};

// Lines end at LF, CR LF or a CR alone, as every reader of the game counts them.
std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  // `<=` gives a last, empty line to a text that is empty or ends in a line break: "A\n" gives "A"
  // and "".
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    lines.push_back({trim(text.substr(at, end - at)), number});
    at = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return lines;
}

// Keeps references into the caller's result, which must outlive it.
class AikenReader {
 public:
  explicit AikenReader(QuestionFileReading& reading) : reading_(reading), list_(reading.list) {}

  // Reads the question that begins at `at`; returns where the next one may begin.
  std::size_t readQuestion(const std::vector<Line>& lines, std::size_t at);

 private:
  void error(int line, std::string what) { reading_.errors.push_back({line, std::move(what)}); }

  QuestionFileReading& reading_;
  QuestionList& list_;
};

// `at` must be the index of a line that is not blank. The result is greater than `at` on every
// path, which is what ends the caller's loop; it may lie past the last line.
std::size_t AikenReader::readQuestion(const std::vector<Line>& lines, std::size_t at) {
  const Line& first = lines[at];
  if (isAnswerLine(first.text)) {
    error(first.number, "an ANSWER: line without a question and its choices before it");
    return at + 1;
  }
  if (choiceLine(first.text)) {
    error(first.number, "a choice without its question; a question's line comes first");
    // Its question's other lines are no use without it.
    while (at < lines.size() && !lines[at].text.empty() && !isAnswerLine(lines[at].text)) ++at;
    return at + 1;
  }
  std::vector<ChoiceLine> choices;
  std::size_t next = at + 1;
  // After a bad line the scan goes on, so that one pass reports the question's other bad lines
  // too; the flag then drops the question at its ANSWER: line.
  bool broken = false;
  for (; next < lines.size() && !isAnswerLine(lines[next].text); ++next) {
    const Line& line = lines[next];
    // A blank line ends the question even before its ANSWER: line; its index is returned and the
    // caller skips it.
    if (line.text.empty()) break;
    const std::optional<ChoiceLine> choice = choiceLine(line.text);
    if (!choice) {
      error(line.number, choices.empty()
                             ? "a question on more than one line, or its choices not written "
                               "\"A. text\" or \"A) text\"; a question is one line"
                             : "a line that is no choice (\"A. text\" or \"A) text\") before "
                               "the ANSWER: line");
      broken = true;
      continue;
    }
    // The count so far is the place expected next: after A and B it is 2, the place of C.
    if (choice->letter != choices.size()) {
      error(line.number, "the choice " + std::string(1, line.text[0]) + " where " +
                             std::string(1, static_cast<char>('A' + choices.size())) +
                             " comes next; choices are lettered from A in order");
      broken = true;
    }
    if (choice->text.empty()) {
      error(line.number, "a choice that is empty");
      broken = true;
    }
    // Kept even when out of order, so that the count still moves on: A, C, C is one error, not
    // two.
    choices.push_back(*choice);
  }
  if (next >= lines.size() || !isAnswerLine(lines[next].text)) {
    error(first.number, "a question without its ANSWER: line after its choices");
    return next;
  }
  const Line& answer = lines[next];
  if (broken) return next + 1;
  if (choices.size() < 2) {
    error(answer.number, "a question with fewer than two choices");
    return next + 1;
  }
  if (choices.size() > LargestChoiceCount) {
    reading_.leftOut.push_back({first.number, "a multiple-choice question with more than " +
                                                  std::to_string(LargestChoiceCount) +
                                                  " choices, more than the letters a to j"});
    return next + 1;
  }
  if (withoutFinalQuestionMark(first.text).empty()) {
    error(first.number, "a question without its text");
    return next + 1;
  }
  const std::optional<std::size_t> right = answerLetter(answer.text);
  // With three choices, D is place 3 and is refused, and the message says A to C.
  if (!right || *right >= choices.size()) {
    error(answer.number, "an ANSWER: line that names no choice; it gives the letter of one, A to " +
                             std::string(1, static_cast<char>('A' + choices.size() - 1)));
    return next + 1;
  }
  ListedQuestion question;
  question.line = first.number;
  question.judging = Judging::Choice;
  // Taken before the choices are added: a question finds its answers as one unbroken run from this
  // index, so no other answers may be added in between.
  question.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  question.answerCount = static_cast<std::uint32_t>(choices.size());
  // A tab inside a line is shown as a space, as in every format.
  question.question = keepText(list_, onOneLine(withoutFinalQuestionMark(first.text)));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    list_.answers.push_back({keepText(list_, onOneLine(choices[i].text)),
                             {},
                             static_cast<std::int8_t>(i == *right ? FullMarks : 0)});
  }
  question.shownAnswer = keepText(list_, std::string(1, static_cast<char>('a' + *right)) + ") " +
                                             onOneLine(choices[*right].text));
  list_.questions.push_back(question);
  return next + 1;
}

}  // namespace

QuestionFileReading readAikenQuestions(std::string_view text) {
  QuestionFileReading reading;
  std::string composed;
  text = composedText(text, composed);
  findUnshowableText(text, reading.errors);
  // A text with characters that cannot be shown is not read at all; only the errors go back.
  if (!reading.errors.empty()) return reading;
  const std::vector<Line> lines = linesOf(text);
  AikenReader reader(reading);
  for (std::size_t at = 0; at < lines.size();) {
    if (lines[at].text.empty()) {
      ++at;
      continue;
    }
    at = reader.readQuestion(lines, at);
  }
  return reading;
}

// The first answer line decides alone. A blank line clears `afterChoice`, so an answer line after
// a gap does not count.
bool looksLikeAiken(std::string_view text) {
  bool afterChoice = false;
  std::size_t seen = 0;
  for (const Line& line : linesOf(withoutByteOrderMark(text))) {
    if (isAnswerLine(line.text)) {
      if (afterChoice && answerLetter(line.text)) return true;
      return false;
    }
    afterChoice = choiceLine(line.text).has_value();
    // A question's line and its choices: far fewer lines than this before the first answer.
    if (++seen > 64) return false;
  }
  return false;
}
