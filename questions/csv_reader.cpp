#include "questions/csv_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "questions/answer_typing.h"
#include "questions/csv_choice_rows.h"
#include "questions/csv_layout.h"
#include "questions/csv_rows.h"
#include "questions/file_text.h"
#include "questions/html_text.h"
#include "text/cell_characters.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

using namespace csv;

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

bool isReadElsewhere(const Columns& columns, std::size_t i) {
  return i == columns.question || i == columns.answer || i == columns.reference ||
         std::find(columns.unread.begin(), columns.unread.end(), i) != columns.unread.end() ||
         std::find(columns.alternatives.begin(), columns.alternatives.end(), i) !=
             columns.alternatives.end();
}

// Keeps the row's answers, noting those that can never be typed; false when none can.
bool keepAnswers(const Row& row, const Columns& columns, QuestionFileReading& reading) {
  bool kept = keepAnswer(row.fields[columns.answer], reading);
  auto further = [&](std::size_t i) {
    const Field& field = row.fields[i];
    if (isBlank(field.text)) return;  // a spreadsheet's ragged row
    kept = keepAnswer(field, reading) || kept;
  };
  for (const std::size_t i : columns.alternatives) {
    if (i < row.count) further(i);
  }
  for (std::size_t i = columns.furtherFrom; i < row.count; ++i) {
    if (!isReadElsewhere(columns, i)) further(i);
  }
  return kept;
}

void readRow(const Row& row, const Columns& columns, char separator, QuestionFileReading& reading) {
  if (!columns.choices.empty()) {
    readChoiceRow(row, columns, reading);
    return;
  }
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

QuestionFileReading readCsvQuestions(std::string_view text, std::shared_ptr<const void> textOwner,
                                     const CsvOptions& options) {
  QuestionFileReading reading;
  if (textOwner) keepFileBytes(reading.list, text, std::move(textOwner));
  const std::string_view marked = text;  // findSeparator takes the mark off itself
  text = withoutByteOrderMark(text);
  findUnshowableText(text, reading.errors);
  const Directives directives = readDirectives(text);
  const std::string_view rowsText = text.substr(directives.length);
  const char separator = directives.separator     ? *directives.separator
                         : directives.length == 0 ? findSeparator(marked)
                                                  : findSeparator(rowsText);
  // Copied, the questions' texts take about what the file does; left in the file's bytes, the
  // few that change take little.
  if (reading.list.fileBytes.empty()) reading.list.texts.reserve(text.size());
  // A question a line, about: the lists grow without copying themselves over and over.
  const std::size_t lines = lineFeeds(text) + 1;
  reading.list.questions.reserve(lines);
  reading.list.answers.reserve(2 * lines);  // an answer and a further one, often
  reading.separatorName = separatorName(separator);
  Layout layout = decideLayout(rowsText, separator, directives, options);
  reading.layoutNotes = directives.notes;
  reading.layoutNotes.insert(reading.layoutNotes.end(), layout.notes.begin(), layout.notes.end());
  const Columns& columns = layout.columns;
  RowReader rows(rowsText, separator, reading.errors, directives.lines + 1);
  Row row;
  std::size_t ordinal = 0;  // of the rows that are not empty
  while (rows.next(row)) {
    if (rowIsEmpty(row) || row.unclosed) continue;
    const std::size_t at = ordinal++;
    if (layout.header != NoField && at <= layout.header) continue;
    if (at == 0 && layout.likelyHeader) {
      reading.leftOut.push_back(
          {row.line,
           "a likely header row, which names its columns in words the game does not "
           "know; --columns says which column holds what"});
      continue;
    }
    // A file saved decomposed (macOS) reads as the same text typed. Field by field, after the
    // split: U+037E, the Greek question mark, is a semicolon in Form C, and no separator.
    for (std::size_t i = 0; i < row.count; ++i) {
      Field& field = row.fields[i];
      if (columns.html && field.text.find_first_of("<&") != std::string_view::npos) {
        field.owned = plainTextOfHtml(field.text).text;
        field.text = field.owned;
        field.plain = false;
      }
      if (!field.plain && !isSurelyNfc(field.text)) {
        field.owned = toNfc(field.text);
        field.text = field.owned;
      }
    }
    readRow(row, columns, separator, reading);
  }
  return reading;
}
