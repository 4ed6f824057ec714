// Fuzzes the step that makes a question file's bytes UTF-8 text: any bytes, the encoding found
// is the one its mark or its bytes say, text converted without an error is valid UTF-8 without
// a byte-order mark, UTF-8 bytes are given back as they are, and the whole reading of the bytes
// (whatever format their text says) keeps every invariant of reading_checks.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "questions/file_encoding.h"
#include "questions/question_file.h"
#include "tests/fuzz/reading_checks.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DecodedText decoded = decodeFileBytes(bytes, nullptr);
  fuzzCheck(decoded.encoding == detectEncoding(bytes), "the encoding is the one detected");
  if (decoded.encoding == TextEncoding::Utf8) {
    const std::string_view unmarked = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    fuzzCheck(decoded.text == unmarked, "UTF-8 bytes are their own text, without the mark");
    fuzzCheck(decoded.errors.empty(), "UTF-8 bytes convert without an error");
  }
  if (decoded.encoding == TextEncoding::Windows1252) {
    fuzzCheck(firstInvalidUtf8(bytes) < bytes.size(),
              "only bytes that are not UTF-8 are taken "
              "for Windows-1252");
  }
  // UTF-8 with a mark is given back as it is, broken or not: its reader names what is broken.
  if (decoded.encoding != TextEncoding::Utf8 && decoded.errors.empty()) {
    fuzzCheck(firstInvalidUtf8(decoded.text) == decoded.text.size(), "the text is UTF-8");
  }
  for (const FileNote& note : decoded.errors) {
    fuzzCheck(note.line >= 1, "a conversion error has its line");
  }
  const QuestionFileReading reading = readQuestionBytes(std::nullopt, bytes);
  if (decoded.errors.empty()) {
    checkQuestionFileReading(decoded.text, reading);
  } else {
    fuzzCheck(!reading.errors.empty(), "bytes that are no text refuse the file");
  }
  return 0;
}
