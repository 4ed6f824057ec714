#include "quiz/csv_bank_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quiz/answer_typing.h"
#include "quiz/file_text.h"
#include "quiz/letter_case.h"

namespace {

constexpr char Quote = '"';
constexpr char Separator = ',';
constexpr std::size_t QuestionField = 0;
constexpr std::size_t AnswerField = 1;
constexpr std::size_t ReferenceField = 2;
constexpr std::size_t FirstFurtherAnswer = 3;

struct Field {
  std::string text;
  int line = 0;  // where it begins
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
  RowReader(std::string_view text, std::vector<FileNote>& errors) : text_(text), errors_(errors) {}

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
      field.text.clear();
      field.line = line_;
      if (!readField(field.text)) return true;
    }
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

  // Reads one field into `out`; true when another field of the same row follows.
  bool readField(std::string& out) {
    if (at_ < text_.size() && text_[at_] == Quote) return readQuotedField(out);
    // An unquoted field runs to the next comma or line end, taken in one piece.
    std::size_t end = at_;
    while (end < text_.size() && text_[end] != Separator && text_[end] != '\n' &&
           text_[end] != '\r') {
      ++end;
    }
    out.append(text_.substr(at_, end - at_));
    at_ = end;
    if (at_ < text_.size() && text_[at_] == Separator) {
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
    if (at_ < text_.size() && text_[at_] == Separator) {
      ++at_;
      return true;
    }
    if (takeLineEnd()) return false;
    errors_.push_back({line_,
                       "text after a closing quote; a quote inside a quoted field is "
                       "written twice (\"\")"});
    return readField(out);
  }

  std::string_view text_;
  std::vector<FileNote>& errors_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool* unclosed_ = nullptr;
};

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t") == text.npos; }

bool rowIsEmpty(const Row& row) {
  for (std::size_t i = 0; i < row.count; ++i) {
    if (!isBlank(row.fields[i].text)) return false;
  }
  return true;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool isHeader(const Row& row) {
  constexpr std::string_view Names[] = {"question", "answer", "reference"};
  if (row.count < std::size(Names)) return false;
  for (std::size_t i = 0; i < std::size(Names); ++i) {
    if (withSmallLetters(trimmed(row.fields[i].text)) != Names[i]) return false;
  }
  return true;
}

// Keeps the row's answers, noting those that can never be typed; false when none can.
bool keepAnswers(const Row& row, QuestionList& list, std::vector<FileNote>& errors) {
  bool kept = false;
  for (std::size_t i = AnswerField; i < row.count; ++i) {
    if (i == ReferenceField) continue;
    const Field& field = row.fields[i];
    if (i >= FirstFurtherAnswer && field.text.empty()) continue;  // a spreadsheet's ragged row
    if (const auto why = whyNeverTyped(field.text)) {
      errors.push_back(
          {field.line, "the answer " + quoted(field.text) + " can never be typed: " + *why});
      continue;
    }
    list.answers.push_back(keepText(list, field.text));
    kept = true;
  }
  return kept;
}

void readRow(const Row& row, BankReading& reading) {
  const std::vector<Field>& fields = row.fields;
  const std::size_t count = row.count;
  const std::string text = onOneLine(fields[QuestionField].text);
  const std::string_view asked = withoutFinalQuestionMark(text);
  if (isBlank(asked)) {
    reading.errors.push_back({row.line, "a row without a question"});
    return;
  }
  if (count <= AnswerField || fields[AnswerField].text.empty()) {
    std::string what = "a row without an answer";
    if (count == 1 && fields[QuestionField].text.find(';') != std::string::npos) {
      what += "; the fields of a row are separated by commas, not semicolons";
    }
    reading.errors.push_back({row.line, what});
    return;
  }
  QuestionList& list = reading.list;
  ListedQuestion question;
  question.line = row.line;
  question.judging = Judging::Exact;
  question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
  if (!keepAnswers(row, list, reading.errors)) {
    list.answers.resize(question.firstAnswer);
    return;
  }
  question.answerCount = static_cast<std::uint32_t>(list.answers.size() - question.firstAnswer);
  question.shownAnswer = list.answers[question.firstAnswer];
  question.question = keepText(list, asked);
  // A reference of nothing but spaces cites nothing.
  if (count > ReferenceField && !isBlank(fields[ReferenceField].text)) {
    question.reference = keepText(list, onOneLine(fields[ReferenceField].text));
  }
  list.questions.push_back(question);
}

}  // namespace

BankReading readCsvBank(std::string_view text) {
  BankReading reading;
  text = withoutByteOrderMark(text);
  findUnshowableText(text, reading.errors);
  // The questions' texts take about what the file does.
  reading.list.texts.reserve(text.size());
  RowReader rows(text, reading.errors);
  Row row;
  bool first = true;
  while (rows.next(row)) {
    if (rowIsEmpty(row) || row.unclosed) continue;
    const bool header = first && isHeader(row);
    first = false;
    if (!header) readRow(row, reading);
  }
  return reading;
}
