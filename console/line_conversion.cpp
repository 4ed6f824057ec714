#include "console/line_conversion.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t MaxMantissaDigits = 18;   // more digits than this read as 0
constexpr int MaxDecimalScale = 306;            // |exponent - digits after point| beyond: 0
constexpr int ExponentCap = 100'000;            // far outside the scale range; stops overflow
constexpr std::uint32_t MaxBasedValue = 65535;  // "&" numbers above this read as 0
constexpr std::uint32_t SignBit = 0x8000;       // "&" numbers are 16-bit two's complement
constexpr std::int32_t WordRange = 0x10000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  const char u = upper(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads text left to right; past the end it sees '\0', which fits no form.
struct Reader {
  std::string_view line;
  std::size_t at = 0;
  char peek() const { return at < line.size() ? line[at] : '\0'; }
  char take() { return at < line.size() ? line[at++] : '\0'; }
  void skipSpaces() {
    while (peek() == ' ') ++at;
  }
};

// "&H1F", "&O17", "&Q17", "&17", "&B101": a 16-bit word read as signed.
float basedNumber(Reader& in) {
  int base = 8;
  switch (upper(in.peek())) {
    case 'H':
      base = 16;
      in.take();
      break;
    case 'O':
    case 'Q':
      in.take();
      break;
    case 'B':
      base = 2;
      in.take();
      break;
    default:
      if (!isDigit(in.peek())) return 0;
  }
  std::uint32_t value = 0;
  bool tooLarge = false;
  for (int digit = digitValue(in.peek()); digit >= 0 && digit < base;
       in.take(), digit = digitValue(in.peek())) {
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > MaxBasedValue) {
      tooLarge = true;
      value = MaxBasedValue;  // keep accumulating within range
    }
  }
  if (tooLarge) return 0;
  const auto word = static_cast<std::int32_t>(value);
  return static_cast<float>((value & SignBit) != 0 ? word - WordRange : word);
}

bool isExponentLetter(char c) { return upper(c) == 'E' || upper(c) == 'D'; }

// Sign, digits with at most one point, optional E/D exponent; anything else
// ends the number.
std::optional<float> decimalNumber(Reader& in) {
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') negative = in.take() == '-';

  std::string mantissa;  // every digit before the exponent, leading zeros included
  int digitsAfterPoint = 0;
  bool seenPoint = false;
  for (;;) {
    const char c = in.peek();
    if (isDigit(c)) {
      mantissa += c;
      if (seenPoint) ++digitsAfterPoint;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    in.take();
  }

  int exponent = 0;
  bool exponentMissing = false;
  if (isExponentLetter(in.peek())) {
    in.take();
    bool exponentNegative = false;
    if (in.peek() == '+' || in.peek() == '-') exponentNegative = in.take() == '-';
    exponentMissing = !isDigit(in.peek());
    while (isDigit(in.peek())) {
      exponent = exponent * 10 + (in.take() - '0');
      if (exponent > ExponentCap) exponent = ExponentCap;
    }
    if (exponentNegative) exponent = -exponent;
  }

  const int scale = exponent - digitsAfterPoint;
  if (mantissa.empty() || mantissa.size() > MaxMantissaDigits || exponentMissing ||
      scale < -MaxDecimalScale || scale > MaxDecimalScale) {
    return 0.0f;
  }

  // strtof rounds the exact decimal value to the nearest float, on every C library the game is
  // built with (not every C++ library has from_chars for floating point). The text holds no
  // point, so the locale plays no part. Out of range is what rounds to zero or infinity; a value
  // that only loses precision in the subnormal range is kept.
  const std::string written = mantissa + "e" + std::to_string(scale);
  errno = 0;
  const float value = std::strtof(written.c_str(), nullptr);
  if (errno == ERANGE && (value == 0 || std::isinf(value))) {
    const auto firstNonZero = mantissa.find_first_not_of('0');
    const int integerDigits = static_cast<int>(mantissa.size() - firstNonZero) + scale;
    if (integerDigits > 0) return std::nullopt;  // too large for single precision
    return 0.0f;                                 // too small: rounds to zero
  }
  if (value == 0) return 0.0f;
  return negative ? -value : value;
}

}  // namespace

std::optional<float> lineToNumber(std::string_view line) {
  Reader in{line};
  in.skipSpaces();
  if (in.peek() == '&') {
    in.take();
    return basedNumber(in);
  }
  return decimalNumber(in);
}

std::string lineToText(std::string_view line) {
  Reader in{line};
  in.skipSpaces();
  const std::string_view rest = line.substr(in.at);
  if (!rest.empty() && rest.front() == '"') {
    const std::string_view quoted = rest.substr(1);
    return std::string(quoted.substr(0, quoted.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}
