#include "quiz/gift_bank_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "quiz/answer_judging.h"
#include "quiz/answer_typing.h"
#include "quiz/file_text.h"

namespace {

constexpr char Escape = '\\';
constexpr std::string_view GeneralFeedback = "####";
constexpr std::string_view CategoryLine = "$CATEGORY:";
constexpr std::string_view Blank = "_____";  // where an answer block stands inside the text
constexpr std::string_view YesOrNoSuffix = " (y/n)";
constexpr int FullMarks = 100;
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

// The text as shown: runs of white space (line ends included) made one space, the escapes
// replaced by what they stand for.
std::string shownText(std::string_view raw) {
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

// "<b>", "</p>", "<br/>", "<!-- -->": a tag that a browser would take as markup.
bool hasHtmlMarkup(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 >= text.size()) return false;
    const char next = text[at + 1];
    const bool starts =
        (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!';
    if (starts && text.find('>', at + 2) != std::string_view::npos) return true;
  }
  return false;
}

// "%50%" in front of an answer: its weight; full marks without one.
int takeWeight(std::string_view& answer) {
  answer = trim(answer);
  if (answer.empty() || answer.front() != '%') return FullMarks;
  const std::size_t end = answer.find('%', 1);
  if (end == std::string_view::npos) return FullMarks;
  const std::optional<double> weight = typedNumber(answer.substr(1, end - 1));
  answer = trim(answer.substr(end + 1));
  // Only full marks make an answer right: any other weight, however written, is partial.
  return weight && *weight == FullMarks ? FullMarks : 0;
}

// An answer without the feedback that follows its first unescaped '#'.
std::string_view withoutFeedback(std::string_view answer) {
  return trim(answer.substr(0, findUnescaped(answer, "#")));
}

class GiftReader {
 public:
  explicit GiftReader(BankReading& reading) : reading_(reading), list_(reading.list) {}

  void readBlock(const Block& block);

 private:
  void error(int line, std::string what) { reading_.errors.push_back({line, std::move(what)}); }
  void leaveOut(int line, std::string what) { reading_.leftOut.push_back({line, std::move(what)}); }

  bool keepShortAnswers(std::string_view answers, int line, ListedQuestion& question);
  bool keepNumbers(std::string_view answers, int line, ListedQuestion& question);
  std::optional<NumberRange> readRange(std::string_view numbers, int line, std::string& shown);

  BankReading& reading_;
  QuestionList& list_;
};

void GiftReader::readBlock(const Block& block) {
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
  bool mayHoldMarkup = true;
  for (const std::string_view tag : FormatTags) {
    if (!text.starts_with(tag)) continue;
    mayHoldMarkup = tag == "[html]" || tag == "[moodle]";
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
  if (findUnescaped(after, "{") != std::string_view::npos ||
      findUnescaped(after, "}") != std::string_view::npos) {
    error(lineOf(after), "a second answer block; a question has one");
    return;
  }
  std::string_view answers = text.substr(open + 1, close - open - 1);
  const int answerLine = lineOf(text.substr(open));
  std::string reference;
  if (const std::size_t feedback = findLastUnescaped(answers, GeneralFeedback);
      feedback != std::string_view::npos) {
    reference = onOneLine(shownText(answers.substr(feedback + GeneralFeedback.size())));
    answers = answers.substr(0, feedback);
  }
  answers = trim(answers);

  std::string question = shownText(text.substr(0, open));
  if (!trim(after).empty()) {
    question += (question.empty() ? "" : " ") + std::string(Blank);
    const std::string rest = shownText(after);
    if (!rest.empty()) question += (isSpace(after.front()) ? " " : "") + rest;
  }
  question = withoutFinalQuestionMark(question);
  if (question.empty()) {
    error(line, "a question without its text");
    return;
  }
  if (mayHoldMarkup && (hasHtmlMarkup(question) || hasHtmlMarkup(reference))) {
    leaveOut(line, "a question with HTML markup, which the terminal cannot show");
    return;
  }

  ListedQuestion listed;
  listed.line = line;
  if (answers.empty()) {
    leaveOut(line, "an essay question, which has no answer to judge");
    return;
  }
  if (answers.front() == '#') {
    listed.judging = Judging::NumberInRange;
    if (!keepNumbers(answers.substr(1), answerLine, listed)) return;
  } else if (findUnescaped(answers, "~") != std::string_view::npos) {
    leaveOut(line, "a multiple-choice question");
    return;
  } else if (findUnescaped(answers, "=") != std::string_view::npos &&
             answers.find("->") != std::string_view::npos) {
    leaveOut(line, "a matching question");
    return;
  } else if (const std::string_view truth = withoutFeedback(answers);
             truth == "T" || truth == "TRUE" || truth == "F" || truth == "FALSE") {
    listed.judging = Judging::YesOrNo;
    listed.shownAnswer = keepText(list_, truth.front() == 'T' ? "y" : "n");
    question += YesOrNoSuffix;
  } else {
    listed.judging = Judging::IgnoringCase;
    if (!keepShortAnswers(answers, answerLine, listed)) return;
  }
  listed.question = keepText(list_, question);
  if (!reference.empty()) listed.reference = keepText(list_, reference);
  list_.questions.push_back(listed);
}

bool GiftReader::keepShortAnswers(std::string_view answers, int line, ListedQuestion& question) {
  question.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  std::vector<std::string_view> pieces = splitUnescaped(answers, '=');
  // Text before the first '=' is an answer too; only an empty one is nothing.
  if (trim(pieces.front()).empty()) pieces.erase(pieces.begin());
  bool typeable = true;
  for (std::string_view piece : pieces) {
    const int weight = takeWeight(piece);
    const std::string answer = shownText(withoutFeedback(piece));
    if (answer.empty()) {
      error(line, "an answer that is empty");
      typeable = false;
      continue;
    }
    if (weight != FullMarks) continue;  // partly right is not right in this game
    if (const auto why = whyNeverTyped(answer)) {
      error(line, "the answer " + quoted(answer) + " can never be typed: " + *why);
      typeable = false;
      continue;
    }
    list_.answers.push_back(keepText(list_, answer));
  }
  question.answerCount = static_cast<std::uint32_t>(list_.answers.size() - question.firstAnswer);
  if (!typeable) return false;
  if (question.answerCount == 0) {
    leaveOut(question.line, "a short answer question with no answer worth full marks");
    return false;
  }
  question.shownAnswer = list_.answers[question.firstAnswer];
  return true;
}

std::optional<NumberRange> GiftReader::readRange(std::string_view numbers, int line,
                                                 std::string& shown) {
  numbers = trim(numbers);
  auto number = [&](std::string_view written) -> std::optional<double> {
    const std::optional<double> value = typedNumber(trim(written));
    if (!value) error(line, "a number that cannot be read: " + quoted(trim(written)));
    return value;
  };
  if (const std::size_t dots = numbers.find(".."); dots != std::string_view::npos) {
    const auto low = number(numbers.substr(0, dots));
    const auto high = number(numbers.substr(dots + 2));
    if (!low || !high) return std::nullopt;
    if (*low > *high) {
      error(line, "a range whose first number is above its second");
      return std::nullopt;
    }
    shown = "any number from " + std::string(trim(numbers.substr(0, dots))) + " to " +
            std::string(trim(numbers.substr(dots + 2)));
    return NumberRange{*low, *high};
  }
  const std::size_t colon = numbers.find(':');
  const auto value = number(numbers.substr(0, colon));
  if (!value) return std::nullopt;
  shown = trim(numbers.substr(0, colon));
  if (colon == std::string_view::npos) return NumberRange{*value, *value};
  const auto tolerance = number(numbers.substr(colon + 1));
  if (!tolerance) return std::nullopt;
  const double margin = *tolerance < 0 ? -*tolerance : *tolerance;
  if (margin > 0) shown += " (give or take " + std::string(trim(numbers.substr(colon + 1))) + ")";
  return NumberRange{*value - margin, *value + margin};
}

bool GiftReader::keepNumbers(std::string_view answers, int line, ListedQuestion& question) {
  question.firstAnswer = static_cast<std::uint32_t>(list_.ranges.size());
  std::vector<std::string_view> pieces{answers};
  if (findUnescaped(answers, "=") != std::string_view::npos) {
    pieces = splitUnescaped(answers, '=');
    if (!trim(pieces.front()).empty()) {
      error(line, "a number before the first = of a numerical answer");
      return false;
    }
    pieces.erase(pieces.begin());
  }
  bool readable = true;
  std::string firstShown;
  for (std::string_view piece : pieces) {
    const int weight = takeWeight(piece);
    std::string shown;
    const std::optional<NumberRange> range = readRange(withoutFeedback(piece), line, shown);
    if (!range) {
      readable = false;
      continue;
    }
    if (weight != FullMarks) continue;
    if (list_.ranges.size() == question.firstAnswer) firstShown = shown;
    list_.ranges.push_back(*range);
  }
  question.answerCount = static_cast<std::uint32_t>(list_.ranges.size() - question.firstAnswer);
  if (!readable) return false;
  if (question.answerCount == 0) {
    leaveOut(question.line, "a numerical question with no answer worth full marks");
    return false;
  }
  question.shownAnswer = keepText(list_, firstShown);
  return true;
}

bool isCommentLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line.substr(first).starts_with("//");
}

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

BankReading readGiftBank(std::string_view text) {
  BankReading reading;
  text = withoutByteOrderMark(text);
  findUnshowableText(text, reading.errors);
  reading.list.texts.reserve(text.size());  // the questions' texts take about what the file does
  GiftReader reader(reading);
  Block block;
  int lineNumber = 0;
  auto finishBlock = [&] {
    if (!block.lineStarts.empty()) reader.readBlock(block);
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
    if (isCommentLine(line) || trimmedLine.starts_with(CategoryLine)) line = {};
    block.lineStarts.emplace_back(block.text.size(), lineNumber);
    block.text += line;
    block.text += '\n';
  }
  finishBlock();
  return reading;
}
