#include "questions/decimal_number.h"

#include <algorithm>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The place of the first digit: 10^(place - 1) <= |n| < 10^place.
std::int64_t leadingPlace(const DecimalNumber& n) {
  return static_cast<std::int64_t>(n.digits.size()) + n.exponent;
}

void normalise(DecimalNumber& n) {
  const std::size_t first = n.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    n = {};
    return;
  }
  n.digits.erase(0, first);
  const std::size_t last = n.digits.find_last_not_of('0');
  n.exponent += static_cast<std::int64_t>(n.digits.size() - last - 1);
  n.digits.erase(last + 1);
}

int compareMagnitude(const DecimalNumber& a, const DecimalNumber& b) {
  if (a.digits.empty() || b.digits.empty()) {
    return a.digits.empty() == b.digits.empty() ? 0 : (a.digits.empty() ? -1 : 1);
  }
  const std::int64_t placeA = leadingPlace(a), placeB = leadingPlace(b);
  if (placeA != placeB) return placeA < placeB ? -1 : 1;
  const std::size_t longest = std::max(a.digits.size(), b.digits.size());
  for (std::size_t i = 0; i < longest; ++i) {
    const char x = i < a.digits.size() ? a.digits[i] : '0';
    const char y = i < b.digits.size() ? b.digits[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The digits of n written down to the place 10^exponent (exponent <= n.exponent).
std::string digitsDownTo(const DecimalNumber& n, std::int64_t exponent) {
  return n.digits + std::string(static_cast<std::size_t>(n.exponent - exponent), '0');
}

}  // namespace

std::optional<DecimalNumber> parseDecimal(std::string_view text) {
  DecimalNumber n;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) n.negative = text[at++] == '-';
  bool point = false, anyDigit = false;
  std::int64_t fractionPlaces = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (isDigit(c)) {
      anyDigit = true;
      if (n.digits.empty() && c == '0') {
        if (point) ++fractionPlaces;
        continue;  // leading zeros
      }
      n.digits += c;
      if (point) ++fractionPlaces;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  std::int64_t exponent = 0;
  if (at < text.size()) {
    if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negativeExponent = text[at++] == '-';
    }
    if (at == text.size()) return std::nullopt;
    for (; at < text.size(); ++at) {
      if (!isDigit(text[at])) return std::nullopt;
      exponent = exponent * 10 + (text[at] - '0');
      if (exponent > LargestDecimalExponent) return std::nullopt;
    }
    if (negativeExponent) exponent = -exponent;
  }
  n.exponent = exponent - fractionPlaces;
  normalise(n);
  if (!n.digits.empty() &&
      (leadingPlace(n) > LargestDecimalExponent || leadingPlace(n) < -LargestDecimalExponent)) {
    return std::nullopt;
  }
  return n;
}

int compareDecimal(const DecimalNumber& a, const DecimalNumber& b) {
  const bool aNegative = a.negative && !a.digits.empty();
  const bool bNegative = b.negative && !b.digits.empty();
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  const int order = compareMagnitude(a, b);
  return aNegative ? -order : order;
}

DecimalNumber negated(DecimalNumber number) {
  if (!number.digits.empty()) number.negative = !number.negative;
  return number;
}

DecimalNumber magnitude(DecimalNumber number) {
  number.negative = false;
  return number;
}

std::int64_t placesSpanned(const DecimalNumber& a, const DecimalNumber& b) {
  if (a.digits.empty() && b.digits.empty()) return 0;
  if (a.digits.empty()) return static_cast<std::int64_t>(b.digits.size());
  if (b.digits.empty()) return static_cast<std::int64_t>(a.digits.size());
  return std::max(leadingPlace(a), leadingPlace(b)) - std::min(a.exponent, b.exponent);
}

std::optional<DecimalNumber> addDecimal(const DecimalNumber& a, const DecimalNumber& b,
                                        std::size_t largestDigits) {
  if (a.digits.empty()) return b;
  if (b.digits.empty()) return a;
  if (placesSpanned(a, b) + 1 > static_cast<std::int64_t>(largestDigits)) return std::nullopt;
  const std::int64_t exponent = std::min(a.exponent, b.exponent);
  std::string x = digitsDownTo(a, exponent), y = digitsDownTo(b, exponent);
  const std::size_t width = std::max(x.size(), y.size()) + 1;
  x.insert(0, width - x.size(), '0');
  y.insert(0, width - y.size(), '0');
  DecimalNumber sum;
  sum.exponent = exponent;
  if (a.negative == b.negative) {
    sum.negative = a.negative;
    int carry = 0;
    sum.digits.assign(width, '0');
    for (std::size_t i = width; i-- > 0;) {
      const int d = (x[i] - '0') + (y[i] - '0') + carry;
      sum.digits[i] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
  } else {
    // The smaller magnitude taken from the larger; the sign is the larger's.
    const bool aLarger = compareMagnitude(a, b) >= 0;
    const std::string& big = aLarger ? x : y;
    const std::string& small = aLarger ? y : x;
    sum.negative = aLarger ? a.negative : b.negative;
    int borrow = 0;
    sum.digits.assign(width, '0');
    for (std::size_t i = width; i-- > 0;) {
      int d = (big[i] - '0') - (small[i] - '0') - borrow;
      borrow = d < 0 ? 1 : 0;
      if (d < 0) d += 10;
      sum.digits[i] = static_cast<char>('0' + d);
    }
  }
  normalise(sum);
  return sum;
}

int wholePercent(const DecimalNumber& weight) {
  constexpr int Full = 100;
  const std::int64_t place = static_cast<std::int64_t>(weight.digits.size()) + weight.exponent;
  if (weight.digits.empty() || place > 3) return 0;
  int whole = 0;
  for (std::int64_t i = 0; i < place; ++i) {
    const auto at = static_cast<std::size_t>(i);
    whole = whole * 10 + (at < weight.digits.size() ? weight.digits[at] - '0' : 0);
  }
  if (whole > Full) return 0;
  return weight.negative ? -whole : whole;
}
