#include "questions/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "questions/answer_typing.h"
#include "questions/file_text.h"
#include "text/cell_characters.h"
#include "text/letter_case.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

constexpr char Quote = '"';
constexpr std::size_t NoField = static_cast<std::size_t>(-1);

// Which field of a row holds what: question, answer, reference, then further answers, unless a
// header row says otherwise.
struct Columns {
  std::size_t question = 0;
  std::size_t answer = 1;
  std::size_t reference = 2;
  std::vector<std::size_t> alternatives;  // empty without a header: every field after the third
  bool fromHeader = false;
};

// A field's text: a view of the file's own text for an unquoted field (the common case, read
// without a copy), or of `owned` for a quoted or normalised one.
struct Field {
  std::string_view text;
  std::string owned;
  bool quoted = false;
  bool plain = false;  // printable ASCII only: no normalising and no tab to make a space
  int line = 0;        // where it begins
};

struct Row {
  std::vector<Field> fields;  // the first `count` are this row's
  std::size_t count = 0;
  int line = 0;
  bool unclosed = false;  // its last field's quote runs to the end of the file
};

// Splits the text into rows of fields, noting broken quoting on the way.
class RowReader {
 public:
  RowReader(std::string_view text, char separator, std::vector<FileNote>& errors)
      : text_(text), errors_(errors), separator_(separator) {}

  // Reads the next row into `row`, whose fields keep their storage from row to row.
  bool next(Row& row) {
    if (at_ >= text_.size()) return false;
    row.count = 0;
    row.line = line_;
    row.unclosed = false;
    unclosed_ = &row.unclosed;
    for (;;) {
      if (row.count == row.fields.size()) row.fields.emplace_back();
      Field& field = row.fields[row.count++];
      field.owned.clear();
      field.quoted = false;
      field.line = line_;
      if (!readField(field)) break;
    }
    // Only now that the row's fields stay where they are: a view of a field's own text.
    for (std::size_t i = 0; i < row.count; ++i) {
      if (row.fields[i].quoted) row.fields[i].text = row.fields[i].owned;
    }
    return true;
  }

 private:
  // Takes a line end at the reading position, if there is one.
  bool takeLineEnd() {
    if (at_ >= text_.size()) return true;
    if (text_[at_] == '\n') {
      ++at_;
    } else if (text_[at_] == '\r') {
      ++at_;
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  // The end of the unquoted text from the reading position: the next separator or line end;
  // `plain` says whether the text is all printable ASCII, as most of a file is.
  std::size_t unquotedEnd(bool& plain) const {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t end = at_ + printableAsciiPrefixBefore(text_.substr(at_), separator_);
    plain = true;
    for (; end < size; ++end) {
      const auto c = static_cast<unsigned char>(data[end]);
      if (c == static_cast<unsigned char>(separator_) || c == '\n' || c == '\r') break;
      if (c < 0x20 || c >= 0x7F) plain = false;
    }
    return end;
  }

  // Reads one field; true when another field of the same row follows.
  bool readField(Field& field) {
    if (at_ < text_.size() && text_[at_] == Quote) {
      field.quoted = true;
      field.plain = false;
      return readQuotedField(field.owned);
    }
    // An unquoted field runs to the next separator or line end, taken in one piece.
    const std::size_t end = unquotedEnd(field.plain);
    field.text = text_.substr(at_, end - at_);
    at_ = end;
    return endOfField();
  }

  // After a field: true when another of the same row follows.
  bool endOfField() {
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    takeLineEnd();
    return false;
  }

  bool readQuotedField(std::string& out) {
    const int opened = line_;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) {
        errors_.push_back({opened, "a quote that is never closed"});
        *unclosed_ = true;
        return false;
      }
      const char c = text_[at_];
      if (c == Quote) {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == Quote) {
          out += Quote;
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
        ++line_;
      }
      out += c;
      ++at_;
    }
    // After the closing quote: the field ends. Anything else is kept as part of it, and noted.
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    if (takeLineEnd()) return false;
    errors_.push_back({line_,
                       "text after a closing quote; a quote inside a quoted field is "
                       "written twice (\"\")"});
    if (at_ < text_.size() && text_[at_] == Quote) return readQuotedField(out);
    bool plain = false;
    const std::size_t end = unquotedEnd(plain);
    out.append(text_.substr(at_, end - at_));
    at_ = end;
    return endOfField();
  }

  std::string_view text_;
  std::vector<FileNote>& errors_;
  char separator_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool* unclosed_ = nullptr;
};

// memchr finds a byte many at a time, where a loop over the bytes takes them one by one.
std::size_t lineFeeds(std::string_view text) {
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

// Spaces and tabs, tested directly: find_first_not_of looks each character up in its set.
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// A loop of its own: most texts end the test at their first character.
bool isBlank(std::string_view text) {
  for (const char c : text) {
    if (!isSpaceOrTab(c)) return false;
  }
  return true;
}

bool rowIsEmpty(const Row& row) {
  for (std::size_t i = 0; i < row.count; ++i) {
    if (!isBlank(row.fields[i].text)) return false;
  }
  return true;
}

// The text on one line (tabs and line ends made spaces), in `buffer` only when it needs changing.
std::string_view oneLine(const Field* field, std::string& buffer) {
  if (field == nullptr) return {};
  const std::string_view text = field->text;
  if (field->plain) return text;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') {
      buffer = onOneLine(text);
      return buffer;
    }
  }
  return text;
}

std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

// A header row's words for each column, in any letter case.
enum class Heading { Question, Answer, Reference, Alternatives, None };

Heading headingOf(std::string_view cell) {
  const std::string word = withSmallLetters(trimmed(cell));
  if (word == "question" || word == "q") return Heading::Question;
  if (word == "answer" || word == "a") return Heading::Answer;
  if (word == "reference" || word == "ref" || word == "verse" || word == "bible reference" ||
      word == "source") {
    return Heading::Reference;
  }
  if (word == "alternatives" || word == "alternative") return Heading::Alternatives;
  return Heading::None;
}

// The columns a header row names; nothing when the row is a question. A header names a question
// and an answer column, and every cell of it that is not empty is one of the words.
std::optional<Columns> headerColumns(const Row& row) {
  Columns columns;
  columns.question = columns.answer = columns.reference = NoField;
  columns.fromHeader = true;
  for (std::size_t i = 0; i < row.count; ++i) {
    const std::string_view cell = row.fields[i].text;
    if (isBlank(cell)) continue;
    switch (headingOf(cell)) {
      case Heading::Question:
        if (columns.question != NoField) return std::nullopt;
        columns.question = i;
        break;
      case Heading::Answer:
        if (columns.answer != NoField) return std::nullopt;
        columns.answer = i;
        break;
      case Heading::Reference:
        if (columns.reference != NoField) return std::nullopt;
        columns.reference = i;
        break;
      case Heading::Alternatives:
        columns.alternatives.push_back(i);
        break;
      case Heading::None:
        return std::nullopt;
    }
  }
  if (columns.question == NoField || columns.answer == NoField) return std::nullopt;
  return columns;
}

std::string_view fieldText(const Row& row, std::size_t field) {
  return field < row.count ? std::string_view(row.fields[field].text) : std::string_view();
}

const Field* fieldAt(const Row& row, std::size_t field) {
  return field < row.count ? &row.fields[field] : nullptr;
}

// Keeps one answer, trimmed of the spaces around it (a spreadsheet's stray space would make a
// question nobody can win); false when it can never be typed.
bool keepAnswer(const Field& field, QuestionFileReading& reading) {
  const std::string_view answer = trimmedView(field.text);
  if (answer.size() != field.text.size()) {
    reading.warnings.push_back(
        {field.line, "the spaces around the answer " + quoted(field.text) + " are left out"});
  }
  // Printable ASCII that fits the answer line, without a space in front, can always be typed.
  const bool typeable =
      field.plain && answer.size() <= static_cast<std::size_t>(LineBufferCapacity);
  if (!typeable) {
    if (const auto why = whyNeverTyped(answer)) {
      reading.errors.push_back(
          {field.line, "the answer " + quoted(answer) + " can never be typed: " + *why});
      return false;
    }
  }
  QuestionList& list = reading.list;
  list.answers.push_back({keepText(list, answer), {}, FullMarks});
  return true;
}

// Keeps the row's answers, noting those that can never be typed; false when none can.
bool keepAnswers(const Row& row, const Columns& columns, QuestionFileReading& reading) {
  bool kept = keepAnswer(row.fields[columns.answer], reading);
  auto further = [&](std::size_t i) {
    const Field& field = row.fields[i];
    if (isBlank(field.text)) return;  // a spreadsheet's ragged row
    kept = keepAnswer(field, reading) || kept;
  };
  if (columns.fromHeader) {
    for (const std::size_t i : columns.alternatives) {
      if (i < row.count) further(i);
    }
  } else {
    for (std::size_t i = columns.reference + 1; i < row.count; ++i) further(i);
  }
  return kept;
}

void readRow(const Row& row, const Columns& columns, char separator, QuestionFileReading& reading) {
  std::string buffer;
  const std::string_view text = oneLine(fieldAt(row, columns.question), buffer);
  const std::string_view asked = withoutFinalQuestionMark(text);
  if (isBlank(asked)) {
    reading.errors.push_back({row.line, "a row without a question"});
    return;
  }
  if (isBlank(fieldText(row, columns.answer))) {
    std::string what = "a row without an answer";
    if (row.count == 1 && separator != ';' && text.find(';') != std::string::npos) {
      what += "; the fields of this file are separated by " +
              std::string(separatorName(separator)) + ", as its first row's are";
    }
    reading.errors.push_back({row.line, what});
    return;
  }
  QuestionList& list = reading.list;
  ListedQuestion question;
  question.line = row.line;
  question.judging = Judging::Exact;
  question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
  if (!keepAnswers(row, columns, reading)) {
    list.answers.resize(question.firstAnswer);
    return;
  }
  question.answerCount = static_cast<std::uint32_t>(list.answers.size() - question.firstAnswer);
  question.shownAnswer = list.answers[question.firstAnswer].text;
  question.question = keepText(list, asked);
  // A reference of nothing but spaces cites nothing.
  if (!isBlank(fieldText(row, columns.reference))) {
    std::string referenceBuffer;
    question.reference = keepText(list, oneLine(fieldAt(row, columns.reference), referenceBuffer));
  }
  list.questions.push_back(question);
}

}  // namespace

QuestionFileReading readCsvQuestions(std::string_view text, std::shared_ptr<const void> textOwner) {
  QuestionFileReading reading;
  if (textOwner) keepFileBytes(reading.list, text, std::move(textOwner));
  const char separator = findSeparator(text);  // before the mark is taken off: it takes it itself
  text = withoutByteOrderMark(text);
  findUnshowableText(text, reading.errors);
  // Copied, the questions' texts take about what the file does; left in the file's bytes, the
  // few that change take little.
  if (reading.list.fileBytes.empty()) reading.list.texts.reserve(text.size());
  // A question a line, about: the lists grow without copying themselves over and over.
  const std::size_t lines = lineFeeds(text) + 1;
  reading.list.questions.reserve(lines);
  reading.list.answers.reserve(2 * lines);  // an answer and a further one, often
  reading.separatorName = separatorName(separator);
  RowReader rows(text, separator, reading.errors);
  Row row;
  bool first = true;
  Columns columns;
  while (rows.next(row)) {
    if (rowIsEmpty(row) || row.unclosed) continue;
    // A file saved decomposed (macOS) reads as the same text typed. Field by field, after the
    // split: U+037E, the Greek question mark, is a semicolon in Form C, and no separator.
    for (std::size_t i = 0; i < row.count; ++i) {
      Field& field = row.fields[i];
      if (!field.plain && !isSurelyNfc(field.text)) {
        field.owned = toNfc(field.text);
        field.text = field.owned;
      }
    }
    if (first) {
      first = false;
      if (const std::optional<Columns> header = headerColumns(row)) {
        columns = *header;
        continue;
      }
    }
    readRow(row, columns, separator, reading);
  }
  return reading;
}
