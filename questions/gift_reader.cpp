#include "questions/gift_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "questions/answer_judging.h"
#include "questions/answer_typing.h"
#include "questions/file_text.h"
#include "questions/html_text.h"
#include "questions/question_list.h"
#include "text/unicode_normalisation.h"

namespace {

constexpr char Escape = '\\';
constexpr std::string_view GeneralFeedback = "####";
constexpr std::string_view CategoryLine = "$CATEGORY:";
constexpr std::string_view Blank = "_____";  // where an answer block stands inside the text
constexpr std::string_view YesOrNoSuffix = " (y/n)";
// Choices are lettered a to j: more would not fit the letters a player expects.
constexpr std::size_t LargestChoiceCount = 10;
// The digits a range's end may need: beyond them a tolerance means nothing beside its number.
constexpr std::size_t LargestRangeDigits = 40;
constexpr std::array<std::string_view, 4> FormatTags{"[plain]", "[markdown]", "[html]", "[moodle]"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// One question's lines, comments blanked, and where each of them begins in the file.
struct Block {
  std::string text;
  std::vector<std::pair<std::size_t, int>> lineStarts;  // offset in text, line in the file

  int lineAt(std::size_t offset) const {
    const auto after =
        std::upper_bound(lineStarts.begin(), lineStarts.end(), offset,
                         [](std::size_t value, const auto& start) { return value < start.first; });
    return after == lineStarts.begin() ? lineStarts.front().second : std::prev(after)->second;
  }
};

// The first of `wanted` at or after `from` that no backslash escapes; npos when there is none.
std::size_t findUnescaped(std::string_view text, std::string_view wanted, std::size_t from = 0) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] == Escape) {
      ++at;
      continue;
    }
    if (text[at] == wanted.front() && text.substr(at, wanted.size()) == wanted) return at;
  }
  return std::string_view::npos;
}

std::size_t findLastUnescaped(std::string_view text, std::string_view wanted) {
  std::size_t found = std::string_view::npos;
  for (std::size_t at = findUnescaped(text, wanted); at != std::string_view::npos;
       at = findUnescaped(text, wanted, at + 1)) {
    found = at;
  }
  return found;
}

// The pieces of `text` between the unescaped `separator`s.
std::vector<std::string_view> splitUnescaped(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = findUnescaped(text, std::string_view(&separator, 1), start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

std::vector<std::string_view> splitUnescapedHash(std::string_view text) {
  std::vector<std::string_view> pieces = splitUnescaped(text, '#');
  for (std::string_view& piece : pieces) piece = trim(piece);
  return pieces;
}

// The text as shown: runs of white space (line ends included) made one space, the escapes
// replaced by what they stand for.
std::string unescapedText(std::string_view raw) {
  raw = trim(raw);
  std::string text;
  text.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size(); ++at) {
    const char c = raw[at];
    if (isSpace(c)) {
      if (text.empty() || text.back() != ' ') text += ' ';
      continue;
    }
    if (c == Escape && at + 1 < raw.size()) {
      const char next = raw[at + 1];
      if (next == 'n') {
        text += '\n';
        ++at;
        continue;
      }
      if (std::string_view("~=#{}:\\").find(next) != std::string_view::npos) {
        text += next;
        ++at;
        continue;
      }
    }
    text += c;
  }
  return text;
}

// How a question's texts are written: its format tag, Moodle's auto-format (HTML) without one.
enum class TextFormat { Plain, Markdown, Html };

// A text of the file as the terminal shows it: unescaped, its markup turned into plain text.
PlainText formattedText(std::string_view raw, TextFormat format) {
  std::string text = unescapedText(raw);
  // Most texts hold no markup at all: unescaped, they are plain already.
  const bool markup = std::any_of(text.begin(), text.end(), [](char c) {
    return c == '<' || c == '&' || c == '\n' || c == '*' || c == '_' || c == '[' || c == '`' ||
           c == '\\' || c == '!';
  });
  if (!markup) return {std::move(text), {}};
  if (format == TextFormat::Html) {
    // The line breaks that "\n" writes are the HTML's own, where a line end is a space.
    std::string html;
    for (const char c : text) html += c == '\n' ? std::string("<br>") : std::string(1, c);
    return plainTextOfHtml(html);
  }
  if (format == TextFormat::Markdown) return plainTextOfMarkdown(text);
  return {std::move(text), {}};
}

// "%50%" in front of an answer: its weight, from -100 to 100 (a wrong choice of several may take
// marks away); full marks without one. A weight beyond that range, or none that can be read,
// counts as wrong.
int takeWeight(std::string_view& answer) {
  answer = trim(answer);
  if (answer.empty() || answer.front() != '%') return FullMarks;
  const std::size_t end = answer.find('%', 1);
  if (end == std::string_view::npos) return FullMarks;
  const std::optional<DecimalNumber> weight = parseDecimal(trim(answer.substr(1, end - 1)));
  answer = trim(answer.substr(end + 1));
  // Whole percent: Moodle writes a third as 33.33333.
  return weight ? wholePercent(*weight) : 0;
}

// One answer or choice of a block: its sign ('=' right, '~' wrong or weighed, 0 before either),
// its weight, its text and its own feedback (after its first unescaped '#').
struct AnswerPiece {
  char sign = 0;
  int weight = FullMarks;
  std::string_view text;
  std::string_view feedback;
};

std::vector<AnswerPiece> answerPieces(std::string_view answers) {
  std::vector<AnswerPiece> pieces;
  std::size_t start = 0;
  char sign = 0;
  for (std::size_t at = 0;; ++at) {
    if (at < answers.size() && answers[at] == Escape) {
      ++at;
      continue;
    }
    if (at >= answers.size() || answers[at] == '=' || answers[at] == '~') {
      std::string_view body = answers.substr(start, std::min(at, answers.size()) - start);
      if (sign != 0 || !trim(body).empty()) {
        AnswerPiece piece;
        piece.sign = sign;
        const bool weighed = trim(body).starts_with('%');
        piece.weight = takeWeight(body);
        if (sign == '~' && !weighed) piece.weight = 0;  // "~" without a weight of its own
        const std::size_t hash = findUnescaped(body, "#");
        piece.text = trim(body.substr(0, hash));
        if (hash != std::string_view::npos) piece.feedback = trim(body.substr(hash + 1));
        pieces.push_back(piece);
      }
      if (at >= answers.size()) return pieces;
      sign = answers[at];
      start = at + 1;
    }
  }
}

class GiftReader {
 public:
  explicit GiftReader(QuestionFileReading& reading) : reading_(reading), list_(reading.list) {}

  void readBlock(const Block& block, std::uint32_t category);

 private:
  void error(int line, std::string what) { reading_.errors.push_back({line, std::move(what)}); }
  void leaveOut(int line, std::string what) { reading_.leftOut.push_back({line, std::move(what)}); }

  // A text of the question in its format; nothing when it cannot be shown (and then the question
  // is left out, with the reason).
  std::optional<std::string> shown(std::string_view raw, int line);
  TextSpan keepFeedback(std::string_view raw, int line);

  bool keepShortAnswers(const std::vector<AnswerPiece>& pieces, int line, ListedQuestion& question);
  bool keepChoices(const std::vector<AnswerPiece>& pieces, int line, ListedQuestion& question);
  bool keepNumbers(std::string_view answers, int line, ListedQuestion& question);
  std::optional<NumberRange> readRange(std::string_view numbers, int line, std::string& shown);

  QuestionFileReading& reading_;
  QuestionList& list_;
  TextFormat format_ = TextFormat::Html;
  bool unshowable_ = false;  // a text of this question could not be shown; it is left out
};

std::optional<std::string> GiftReader::shown(std::string_view raw, int line) {
  PlainText plain = formattedText(raw, format_);
  if (plain.unshowable.empty()) return std::move(plain.text);
  if (!unshowable_) {
    leaveOut(line, "a question with " + plain.unshowable + ", which the terminal cannot show");
  }
  unshowable_ = true;
  return std::nullopt;
}

TextSpan GiftReader::keepFeedback(std::string_view raw, int line) {
  if (trim(raw).empty()) return {};
  const std::optional<std::string> text = shown(raw, line);
  if (!text || text->empty()) return {};
  return keepText(list_, onOneLine(*text));
}

void GiftReader::readBlock(const Block& block, std::uint32_t category) {
  std::string_view text = block.text;
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return;
  const int line = block.lineAt(start);
  auto lineOf = [&](std::string_view part) {
    return block.lineAt(static_cast<std::size_t>(part.data() - block.text.data()));
  };
  text = trim(text);
  if (text.starts_with("::")) {
    const std::size_t end = findUnescaped(text, "::", 2);
    if (end == std::string_view::npos) {
      error(line, "a title without its closing ::");
      return;
    }
    text = trim(text.substr(end + 2));
  }
  format_ = TextFormat::Html;
  unshowable_ = false;
  for (const std::string_view tag : FormatTags) {
    if (!text.starts_with(tag)) continue;
    format_ = tag == "[plain]"      ? TextFormat::Plain
              : tag == "[markdown]" ? TextFormat::Markdown
                                    : TextFormat::Html;
    text = trim(text.substr(tag.size()));
  }
  const std::size_t open = findUnescaped(text, "{");
  const std::size_t stray = findUnescaped(text, "}");
  if (stray != std::string_view::npos && (open == std::string_view::npos || stray < open)) {
    error(lineOf(text.substr(stray)), "a closing brace without its opening one; write it as \\}");
    return;
  }
  if (open == std::string_view::npos) {
    leaveOut(line, "a description, which asks nothing");
    return;
  }
  const std::size_t close = findUnescaped(text, "}", open + 1);
  const std::size_t inner = findUnescaped(text, "{", open + 1);
  if (close == std::string_view::npos) {
    error(lineOf(text.substr(open)), "an answer block whose brace is never closed");
    return;
  }
  if (inner != std::string_view::npos && inner < close) {
    error(lineOf(text.substr(inner)), "a brace inside an answer block; write it as \\{");
    return;
  }
  const std::string_view after = text.substr(close + 1);
  if (const std::size_t second = std::min(findUnescaped(after, "{"), findUnescaped(after, "}"));
      second != std::string_view::npos) {
    // Text on a later line than the block's end, with a block of its own: most likely the next
    // question, with the blank line before it forgotten.
    const std::size_t lineEnd = after.find('\n');
    const std::size_t next = lineEnd == std::string_view::npos
                                 ? std::string_view::npos
                                 : after.find_first_not_of(" \t\r\n", lineEnd);
    if (next != std::string_view::npos && next < second) {
      const int nextLine = lineOf(after.substr(next));
      error(nextLine,
            "a question right after the one above it, with no blank line between "
            "them; add an empty line before line " +
                std::to_string(nextLine));
    } else {
      error(lineOf(after), "a second answer block; a question has one");
    }
    return;
  }
  std::string_view answers = text.substr(open + 1, close - open - 1);
  const int answerLine = lineOf(text.substr(open));
  std::string_view generalFeedback;
  if (const std::size_t feedback = findLastUnescaped(answers, GeneralFeedback);
      feedback != std::string_view::npos) {
    generalFeedback = answers.substr(feedback + GeneralFeedback.size());
    answers = answers.substr(0, feedback);
  }
  answers = trim(answers);

  std::optional<std::string> before = shown(text.substr(0, open), line);
  std::optional<std::string> rest = shown(after, line);
  std::optional<std::string> reference = shown(generalFeedback, line);
  if (!before || !rest || !reference) return;
  std::string question = *before;
  if (!trim(after).empty()) {
    question += (question.empty() ? "" : " ") + std::string(Blank);
    if (!rest->empty()) question += (isSpace(after.front()) ? " " : "") + *rest;
  }
  question = withoutFinalQuestionMark(question);
  if (question.empty()) {
    error(line, "a question without its text");
    return;
  }

  ListedQuestion listed;
  listed.line = line;
  listed.category = category;
  if (answers.empty()) {
    leaveOut(line, "an essay question, which has no answer to judge");
    return;
  }
  const std::vector<AnswerPiece> pieces = answerPieces(answers);
  const bool choices = std::any_of(pieces.begin(), pieces.end(),
                                   [](const AnswerPiece& piece) { return piece.sign == '~'; });
  if (answers.front() == '#') {
    listed.judging = Judging::NumberInRange;
    if (!keepNumbers(answers.substr(1), answerLine, listed)) return;
  } else if (!choices && findUnescaped(answers, "->") != std::string_view::npos) {
    leaveOut(line, "a matching question");
    return;
  } else if (choices) {
    listed.judging = Judging::Choice;
    if (!keepChoices(pieces, answerLine, listed)) return;
  } else if (const std::vector<std::string_view> truth = splitUnescapedHash(answers);
             truth.front() == "T" || truth.front() == "TRUE" || truth.front() == "F" ||
             truth.front() == "FALSE") {
    listed.judging = Judging::YesOrNo;
    listed.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
    listed.answerCount = 1;
    listed.shownAnswer = keepText(list_, truth.front().front() == 'T' ? "y" : "n");
    // Moodle's order: the feedback for a wrong answer, then the one for a right answer.
    if (truth.size() > 1) listed.wrongFeedback = keepFeedback(truth[1], answerLine);
    const TextSpan right = truth.size() > 2 ? keepFeedback(truth[2], answerLine) : TextSpan{};
    list_.answers.push_back({listed.shownAnswer, right, FullMarks});
    question += YesOrNoSuffix;
  } else {
    listed.judging = Judging::IgnoringCase;
    listed.starIsWildcard = true;  // as the platform that exports GIFT judges a short answer
    if (!keepShortAnswers(pieces, answerLine, listed)) return;
  }
  if (unshowable_) return;
  listed.question = keepText(list_, question);
  // The general feedback is the reference when it cites scripture, as this game's files use it;
  // any other is said after the verdict, as the platform shows it.
  if (const std::string general = onOneLine(*reference); isScriptureReference(general)) {
    listed.reference = keepText(list_, general);
  } else if (!general.empty()) {
    listed.generalFeedback = keepText(list_, general);
  }
  list_.questions.push_back(listed);
}

bool GiftReader::keepShortAnswers(const std::vector<AnswerPiece>& pieces, int line,
                                  ListedQuestion& question) {
  question.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  bool typeable = true;
  bool anyRight = false;
  for (const AnswerPiece& piece : pieces) {
    const std::optional<std::string> answer = shown(piece.text, line);
    if (!answer) return false;
    if (answer->empty()) {
      error(line, "an answer that is empty");
      typeable = false;
      continue;
    }
    const TextSpan feedback = keepFeedback(piece.feedback, line);
    // A wrong answer is kept only for its feedback.
    const int weight = std::max(piece.weight, 0);
    if (weight == 0 && feedback.size == 0) continue;
    if (weight > 0) {
      if (const auto why = whyNeverTyped(*answer)) {
        error(line, "the answer " + quoted(*answer) + " can never be typed: " + *why);
        typeable = false;
        continue;
      }
      anyRight = true;
    }
    list_.answers.push_back({keepText(list_, *answer), feedback, static_cast<std::int8_t>(weight)});
  }
  question.answerCount = static_cast<std::uint32_t>(list_.answers.size() - question.firstAnswer);
  if (!typeable || unshowable_) return false;
  if (!anyRight) {
    leaveOut(question.line, "a short answer question with no right answer");
    return false;
  }
  // The verdict names the answer worth most, the first of those.
  const auto answers = std::span(list_.answers).subspan(question.firstAnswer, question.answerCount);
  const auto best = std::max_element(
      answers.begin(), answers.end(),
      [](const ListedAnswer& a, const ListedAnswer& b) { return a.weight < b.weight; });
  question.shownAnswer = best->text;
  return true;
}

bool GiftReader::keepChoices(const std::vector<AnswerPiece>& pieces, int line,
                             ListedQuestion& question) {
  std::vector<AnswerPiece> choices;
  for (const AnswerPiece& piece : pieces) {
    if (piece.sign == 0) {
      error(line, "text before the first choice of a multiple-choice question");
      return false;
    }
    choices.push_back(piece);
  }
  if (choices.size() > LargestChoiceCount) {
    leaveOut(question.line, "a multiple-choice question with more than " +
                                std::to_string(LargestChoiceCount) +
                                " choices, more than the letters a to j");
    return false;
  }
  // With an "=" one choice is right; without one, the choices weighed above 0 are right
  // together and the player picks all of them.
  const bool oneRight = std::any_of(choices.begin(), choices.end(),
                                    [](const AnswerPiece& c) { return c.sign == '='; });
  const bool anyRight = std::any_of(choices.begin(), choices.end(),
                                    [](const AnswerPiece& c) { return c.weight > 0; });
  if (!anyRight) {
    leaveOut(question.line, "a multiple-choice question with no right choice");
    return false;
  }
  question.judging = oneRight ? Judging::Choice : Judging::Choices;
  question.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  std::string right;
  int bestWeight = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::optional<std::string> text = shown(choices[i].text, line);
    if (!text) return false;
    if (text->empty()) {
      error(line, "a choice that is empty");
      return false;
    }
    const int weight = oneRight ? std::max(choices[i].weight, 0) : choices[i].weight;
    const std::string lettered =
        std::string(1, static_cast<char>('a' + i)) + ") " + onOneLine(*text);
    if (!oneRight && weight > 0) {
      right += (right.empty() ? "" : ", ") + lettered;
    } else if (oneRight && weight > bestWeight) {
      bestWeight = weight;
      right = lettered;
    }
    list_.answers.push_back({keepText(list_, onOneLine(*text)),
                             keepFeedback(choices[i].feedback, line),
                             static_cast<std::int8_t>(weight)});
  }
  question.answerCount = static_cast<std::uint32_t>(choices.size());
  question.shownAnswer = keepText(list_, right);
  return !unshowable_;
}

// The largest magnitude a range's end may have: what a double holds, so that a range means the
// same to every program that reads the file.
const DecimalNumber& largestNumber() {
  static const DecimalNumber largest = *parseDecimal("1.7976931348623157e308");
  return largest;
}

std::optional<NumberRange> GiftReader::readRange(std::string_view numbers, int line,
                                                 std::string& shown) {
  numbers = trim(numbers);
  auto number = [&](std::string_view written) -> std::optional<DecimalNumber> {
    const std::optional<DecimalNumber> value = typedNumber(trim(written));
    if (!value) {
      error(line, "a number that cannot be read: " + quoted(trim(written)));
    } else if (compareDecimal(magnitude(*value), largestNumber()) > 0) {
      error(line, "a number beyond the largest the game judges (about 1.8e308): " +
                      quoted(trim(written)));
      return std::nullopt;
    }
    return value;
  };
  auto withinLargest = [&](const DecimalNumber& low, const DecimalNumber& high) {
    if (compareDecimal(magnitude(low), largestNumber()) <= 0 &&
        compareDecimal(magnitude(high), largestNumber()) <= 0) {
      return true;
    }
    error(line, "a range beyond the largest number the game judges (about 1.8e308)");
    return false;
  };
  if (const std::size_t dots = numbers.find(".."); dots != std::string_view::npos) {
    const auto low = number(numbers.substr(0, dots));
    const auto high = number(numbers.substr(dots + 2));
    if (!low || !high) return std::nullopt;
    if (compareDecimal(*low, *high) > 0) {
      error(line, "a range whose first number is above its second");
      return std::nullopt;
    }
    shown = "any number from " + std::string(trim(numbers.substr(0, dots))) + " to " +
            std::string(trim(numbers.substr(dots + 2)));
    return NumberRange{*low, *high, {}, FullMarks};
  }
  const std::size_t colon = numbers.find(':');
  const auto value = number(numbers.substr(0, colon));
  if (!value) return std::nullopt;
  shown = trim(numbers.substr(0, colon));
  if (colon == std::string_view::npos) return NumberRange{*value, *value, {}, FullMarks};
  const auto tolerance = number(numbers.substr(colon + 1));
  if (!tolerance) return std::nullopt;
  const DecimalNumber margin = magnitude(*tolerance);
  if (margin.digits.empty()) return NumberRange{*value, *value, {}, FullMarks};
  const auto low = addDecimal(*value, negated(margin), LargestRangeDigits);
  const auto high = addDecimal(*value, margin, LargestRangeDigits);
  if (!low || !high) {
    error(line, "a tolerance too small to mean anything beside its number: " +
                    quoted(trim(numbers.substr(colon + 1))));
    return std::nullopt;
  }
  if (!withinLargest(*low, *high)) return std::nullopt;
  shown += " (give or take " + std::string(trim(numbers.substr(colon + 1))) + ")";
  return NumberRange{*low, *high, {}, FullMarks};
}

bool GiftReader::keepNumbers(std::string_view answers, int line, ListedQuestion& question) {
  question.firstAnswer = static_cast<std::uint32_t>(list_.ranges.size());
  // Each answer after its "=" (right, or as its weight says) or "~" (wrong); a lone first one
  // without either is right.
  std::vector<std::pair<char, std::string_view>> pieces;
  char sign = 0;
  std::size_t start = 0;
  for (std::size_t at = 0;; ++at) {
    if (at < answers.size() && answers[at] == Escape) {
      ++at;
      continue;
    }
    if (at >= answers.size() || answers[at] == '=' || answers[at] == '~') {
      const std::string_view body = answers.substr(start, std::min(at, answers.size()) - start);
      if (sign != 0 || !trim(body).empty()) pieces.emplace_back(sign, body);
      if (at >= answers.size()) break;
      sign = answers[at];
      start = at + 1;
    }
  }
  if (pieces.size() > 1 && pieces.front().first == 0) {
    error(line, "a number before the first = of a numerical answer");
    return false;
  }
  bool readable = true;
  std::string firstShown;
  int bestWeight = 0;
  for (auto [pieceSign, piece] : pieces) {
    const bool weighed = trim(piece).starts_with('%');
    int weight = std::max(takeWeight(piece), 0);
    if (pieceSign == '~' && !weighed) weight = 0;
    const std::size_t hash = findUnescaped(piece, "#");
    if (pieceSign == '~' && trim(piece.substr(0, hash)).empty()) {
      // "~#feedback": what the verdict says to any other number.
      if (hash != std::string_view::npos) {
        question.wrongFeedback = keepFeedback(piece.substr(hash + 1), line);
      }
      continue;
    }
    std::string shownNumbers;
    std::optional<NumberRange> range = readRange(trim(piece.substr(0, hash)), line, shownNumbers);
    if (!range) {
      readable = false;
      continue;
    }
    range->weight = static_cast<std::uint8_t>(weight);
    if (hash != std::string_view::npos)
      range->feedback = keepFeedback(piece.substr(hash + 1), line);
    if (weight == 0 && range->feedback.size == 0) continue;
    if (weight > bestWeight) {
      bestWeight = weight;
      firstShown = shownNumbers;
    }
    list_.ranges.push_back(*range);
  }
  question.answerCount = static_cast<std::uint32_t>(list_.ranges.size() - question.firstAnswer);
  if (!readable || unshowable_) return false;
  if (bestWeight == 0) {
    leaveOut(question.line, "a numerical question with no right answer");
    return false;
  }
  question.shownAnswer = keepText(list_, firstShown);
  return true;
}

// The category's index in the list, added when it is new.
std::uint32_t categoryIndex(QuestionList& list, std::string_view path) {
  const auto found = std::find(list.categories.begin(), list.categories.end(), path);
  if (found != list.categories.end())
    return static_cast<std::uint32_t>(found - list.categories.begin());
  list.categories.emplace_back(path);
  return static_cast<std::uint32_t>(list.categories.size() - 1);
}

bool isCommentLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line.substr(first).starts_with("//");
}

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

QuestionFileReading readGiftQuestions(std::string_view text) {
  QuestionFileReading reading;
  std::string composed;
  text = composedText(text, composed);
  findUnshowableText(text, reading.errors);
  reading.list.texts.reserve(text.size());  // the questions' texts take about what the file does
  GiftReader reader(reading);
  Block block;
  int lineNumber = 0;
  std::uint32_t category = 0;       // the one in force
  std::uint32_t blockCategory = 0;  // the one in force where the block's question began
  auto finishBlock = [&] {
    if (!block.lineStarts.empty()) reader.readBlock(block, blockCategory);
    block.text.clear();
    block.lineStarts.clear();
  };
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    at = end + 1;
    if (isBlankLine(line)) {
      finishBlock();
      continue;
    }
    // Comments and categories stay in their question as empty lines.
    const std::string_view trimmedLine = trim(line);
    if (trimmedLine.starts_with(CategoryLine)) {
      category = categoryIndex(reading.list, trim(trimmedLine.substr(CategoryLine.size())));
      reading.list.categoryLines.emplace_back(lineNumber, category);
      line = {};
    } else if (isCommentLine(line)) {
      line = {};
    } else if (block.text.find_first_not_of('\n') == std::string::npos) {
      blockCategory = category;
    }
    block.lineStarts.emplace_back(block.text.size(), lineNumber);
    block.text += line;
    block.text += '\n';
  }
  finishBlock();
  return reading;
}
