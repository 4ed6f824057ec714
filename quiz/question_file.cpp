#include "quiz/question_file.h"

#include <algorithm>

#include "quiz/csv_bank_reader.h"
#include "quiz/gift_bank_reader.h"
#include "quiz/letter_case.h"

namespace {

std::string noteLine(std::string_view name, const FileNote& note) {
  std::string line(name);
  if (note.line > 0) line += ":" + std::to_string(note.line);
  return line + ": " + note.what + "\n";
}

}  // namespace

std::optional<QuestionFormat> formatForName(std::string_view name) {
  const std::string small = withSmallLetters(name);
  if (small.ends_with(".csv") && small.size() > 4) return QuestionFormat::Csv;
  if (small.ends_with(".gift") && small.size() > 5) return QuestionFormat::Gift;
  return std::nullopt;
}

std::string unknownEndingError(std::string_view name) {
  return noteLine(name, {0, "a question file's name ends in .csv or .gift, to say its format"});
}

BankReading readQuestionText(QuestionFormat format, std::string_view text) {
  if (text.empty()) {
    BankReading empty;
    empty.errors.push_back({0, "the file is empty"});
    return empty;
  }
  BankReading reading = format == QuestionFormat::Csv ? readCsvBank(text) : readGiftBank(text);
  std::stable_sort(reading.errors.begin(), reading.errors.end(),
                   [](const FileNote& a, const FileNote& b) { return a.line < b.line; });
  if (reading.list.questions.empty() && reading.errors.empty()) {
    reading.errors.push_back({0, "no question the game can ask"});
  }
  return reading;
}

std::string errorLines(std::string_view name, const std::vector<FileNote>& errors) {
  std::string lines;
  for (std::size_t i = 0; i < errors.size() && i < ErrorsListed; ++i) {
    lines += noteLine(name, errors[i]);
  }
  if (errors.size() > ErrorsListed) {
    lines += noteLine(name, {0, std::to_string(errors.size() - ErrorsListed) + " more errors"});
  }
  return lines;
}

std::string checkReport(std::string_view name, const BankReading& reading) {
  const std::size_t count = reading.list.questions.size();
  std::string report =
      noteLine(name, {0, std::to_string(count) + (count == 1 ? " question" : " questions")});
  for (const FileNote& note : reading.leftOut) {
    report += noteLine(name, {note.line, "left out: " + note.what});
  }
  return report;
}

std::string leftOutLine(std::string_view name, const BankReading& reading) {
  const std::size_t count = reading.leftOut.size();
  if (count == 0) return {};
  return "talverin: " + std::string(name) + ": " + std::to_string(count) +
         (count == 1 ? " question was" : " questions were") +
         " left out, of kinds the game cannot ask; talverin --check names them\n";
}
