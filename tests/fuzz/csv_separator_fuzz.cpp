// Fuzzes the finding of a CSV file's separator: any bytes, the separator is one of the comma,
// the semicolon and the tab, none of the others outnumbers it outside quotes in the first record
// that is not empty, and the file read with it keeps every invariant of reading_checks.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "questions/csv_reader.h"
#include "tests/fuzz/reading_checks.h"

namespace {

// The separators outside quotes in the first record with more than line ends, counted plainly.
FUZZ_UNTRACED std::array<std::size_t, 3> firstRecordCounts(std::string_view text) {
  std::array<std::size_t, 3> counts{};
  bool quoted = false, anything = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      anything = true;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      if (anything) break;
    } else if (!quoted) {
      anything = anything || c != ' ';
      counts[0] += c == ',' ? 1u : 0u;
      counts[1] += c == ';' ? 1u : 0u;
      counts[2] += c == '\t' ? 1u : 0u;
    }
  }
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char separator = findSeparator(text);
  fuzzCheck(separator == ',' || separator == ';' || separator == '\t', "one of three separators");
  const std::array<std::size_t, 3> counts = firstRecordCounts(text);
  const std::size_t chosen = separator == ',' ? 0 : separator == ';' ? 1 : 2;
  for (const std::size_t count : counts) {
    fuzzCheck(count <= counts[chosen], "no other separator outnumbers the one found");
  }
  const QuestionFileReading reading = readCsvQuestions(text);
  // A first line "sep=X" or a flashcard export's "#separator:" says the separator itself.
  const std::string_view unmarked = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  std::string start(unmarked.substr(0, 4));
  for (char& c : start) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool said = unmarked.starts_with('#') || start == "sep=";
  fuzzCheck(said || reading.separatorName == separatorName(separator),
            "the reading names its separator");
  checkQuestionFileReading(text, reading);
  return 0;
}
