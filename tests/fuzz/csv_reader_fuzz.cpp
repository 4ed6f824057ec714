// Fuzzes the CSV question file reader: any bytes, read without a crash or a hang, and with the
// invariants of reading_checks.h, its texts copied or left in the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "questions/csv_reader.h"
#include "tests/fuzz/reading_checks.h"

// The reader with its options left as they are, as a function of the text and its owner.
static QuestionFileReading readCsv(std::string_view text, std::shared_ptr<const void> owner) {
  return readCsvQuestions(text, std::move(owner));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkReadingBothWays(text, readCsv);
  return 0;
}
