// Fuzzes the conversion of a typed line into a number and into a text.
//
// The input is the line itself (bytes past the 255th are dropped: the line buffer never holds
// more). Every byte value is allowed although the editor stores only codes 32 to 126: the
// conversions must not depend on that.
//
// lineToNumber is compared with a second reading of the line written from the rules of the line
// input, which hands the decimal value to the C library's correctly rounded strtof, so the two
// share neither the parser nor the rounding.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_conversion.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t LineCapacity = 255;             // what the line buffer holds at most
constexpr std::size_t MostMantissaDigits = 18;        // more read as 0
constexpr long long ScaleLimit = 306;                 // |exponent - digits after point| beyond: 0
constexpr long long ExponentCeiling = 1'000'000'000;  // keeps the exponent from overflowing
constexpr std::uint32_t LargestWord = 65535;          // "&" numbers above read as 0
constexpr std::uint64_t SignBit = 0x8000;             // a 16-bit word read as signed
constexpr std::int32_t WordValues = 65536;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (upper(c) >= 'A' && upper(c) <= 'F') return upper(c) - 'A' + 10;
  return -1;
}

std::size_t skipSpaces(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

char at(std::string_view line, std::size_t i) { return i < line.size() ? line[i] : '\0'; }

// "&H..", "&O..", "&Q..", "&B..", "&<digit>..": the digits' value as a signed 16-bit word.
FUZZ_UNTRACED float expectedBased(std::string_view line, std::size_t i) {
  int base = 8;
  switch (upper(at(line, i))) {
    case 'H':
      base = 16;
      ++i;
      break;
    case 'O':
    case 'Q':
      ++i;
      break;
    case 'B':
      base = 2;
      ++i;
      break;
    default:
      if (!isDigit(at(line, i))) return 0;
  }
  std::uint64_t value = 0;
  for (; hexValue(at(line, i)) >= 0 && hexValue(at(line, i)) < base; ++i) {
    value =
        value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(hexValue(line[i]));
    if (value > LargestWord) return 0;  // stays 0 whatever digits follow
  }
  const auto word = static_cast<std::int32_t>(value);
  return static_cast<float>((value & SignBit) != 0 ? word - WordValues : word);
}

// The decimal form: sign, digits with at most one point, optional E or D exponent.
FUZZ_UNTRACED std::optional<float> expectedDecimal(std::string_view line, std::size_t i) {
  bool negative = false;
  if (at(line, i) == '+' || at(line, i) == '-') negative = line[i++] == '-';
  std::string digits;
  long long afterPoint = 0;
  bool point = false;
  for (;; ++i) {
    if (isDigit(at(line, i))) {
      digits += line[i];
      if (point) ++afterPoint;
    } else if (at(line, i) == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (upper(at(line, i)) == 'E' || upper(at(line, i)) == 'D') {
    ++i;
    bool exponentNegative = false;
    if (at(line, i) == '+' || at(line, i) == '-') exponentNegative = line[i++] == '-';
    if (!isDigit(at(line, i))) return 0.0f;  // an exponent letter needs a digit
    for (; isDigit(at(line, i)); ++i) {
      exponent = exponent * 10 + (line[i] - '0');
      if (exponent > ExponentCeiling) exponent = ExponentCeiling;
    }
    if (exponentNegative) exponent = -exponent;
  }
  const long long scale = exponent - afterPoint;
  if (digits.empty() || digits.size() > MostMantissaDigits || scale < -ScaleLimit ||
      scale > ScaleLimit) {
    return 0.0f;
  }
  const std::string written = digits + "e" + std::to_string(scale);
  errno = 0;
  const float magnitude = std::strtof(written.c_str(), nullptr);
  if (std::isinf(magnitude)) return std::nullopt;  // beyond single precision: error 6
  return negative ? -magnitude : magnitude;
}

FUZZ_UNTRACED std::optional<float> expectedNumber(std::string_view line) {
  const std::size_t start = skipSpaces(line, 0);
  if (at(line, start) == '&') return expectedBased(line, start + 1);
  return expectedDecimal(line, start);
}

FUZZ_UNTRACED bool hasDecimalDigit(std::string_view line) {
  for (const char c : line) {
    if (isDigit(c)) return true;
  }
  return false;
}

void checkNumber(std::string_view line) {
  const std::optional<float> value = lineToNumber(line);
  fuzzCheck(!value || std::isfinite(*value), "lineToNumber gives a finite number or nothing");

  const bool based = at(line, skipSpaces(line, 0)) == '&';
  if (based) fuzzCheck(value.has_value(), "an \"&\" number never fails");
  if (!based && !hasDecimalDigit(line)) {
    fuzzCheck(value && *value == 0, "a line without a digit reads as 0");
  }

  const std::optional<float> expected = expectedNumber(line);
  fuzzCheck(value.has_value() == expected.has_value(), "error 6 exactly beyond single precision");
  if (value) fuzzCheck(*value == *expected, "the nearest single-precision value");

  // Leading spaces are skipped, however many.
  if (line.size() < LineCapacity) {
    const std::string indented = " " + std::string(line);
    const std::optional<float> again = lineToNumber(indented);
    fuzzCheck(again.has_value() == value.has_value() && (!value || *again == *value),
              "a leading space changes no number");
  }
}

void checkText(std::string_view line) {
  const std::string text = lineToText(line);
  fuzzCheck(text.size() <= LineCapacity, "a text of at most 255 characters");

  const std::size_t start = skipSpaces(line, 0);
  const bool quoted = at(line, start) == '"';
  const std::size_t from = quoted ? start + 1 : start;
  fuzzCheck(line.substr(from, text.size()) == text, "the text is the line from its start");
  const std::size_t after = from + text.size();
  if (quoted) {
    fuzzCheck(text.find('"') == std::string::npos, "a quoted text holds no double quote");
    fuzzCheck(after == line.size() || line[after] == '"', "a quoted text ends at a quote");
  } else {
    fuzzCheck(text.find(',') == std::string::npos, "an unquoted text holds no comma");
    fuzzCheck(after == line.size() || line[after] == ',', "an unquoted text ends at a comma");
    fuzzCheck(text.empty() || text.front() != ' ', "leading spaces are dropped");
  }
  if (line.size() < LineCapacity) {
    fuzzCheck(lineToText(" " + std::string(line)) == text, "a leading space changes no text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data),
                              size < LineCapacity ? size : LineCapacity);
  checkNumber(line);
  checkText(line);
  return 0;
}
