// Fuzzes the Moodle XML question file reader (and libxml2 under it): any bytes, read without a
// crash or a hang, and with the invariants of reading_checks.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "questions/xml_reader.h"
#include "tests/fuzz/reading_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkQuestionFileReading(text, readMoodleXmlQuestions(text));
  return 0;
}
