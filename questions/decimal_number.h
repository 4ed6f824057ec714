#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A number as a question file or a player writes it, held in exact decimal: 0.1 is one tenth, not
// the binary fraction nearest to it, so that a range's ends and a typed number compare as written.
// The value is digits × 10^exponent.
struct DecimalNumber {
  bool negative = false;
  std::string digits;         // no leading or trailing zeros; empty for zero
  std::int64_t exponent = 0;  // 0 for zero
  friend bool operator==(const DecimalNumber&, const DecimalNumber&) = default;
};

// Exponents beyond this many places are no number anyone writes for a quiz.
constexpr std::int64_t LargestDecimalExponent = 100000;

// An optional sign, digits with at most one point (at least one digit), an optional exponent
// ("e" or "E", an optional sign, digits); nothing for any other text, "inf", "nan" and
// hexadecimal included.
std::optional<DecimalNumber> parseDecimal(std::string_view text);

// -1, 0 or 1 as a is below, equal to or above b.
int compareDecimal(const DecimalNumber& a, const DecimalNumber& b);

// a + b and a - b, exactly; nothing when the result would need more than `largestDigits` digits
// (a tolerance many places below its number).
std::optional<DecimalNumber> addDecimal(const DecimalNumber& a, const DecimalNumber& b,
                                        std::size_t largestDigits);
DecimalNumber negated(DecimalNumber number);
DecimalNumber magnitude(DecimalNumber number);

// Significant digits from the first to the last place a number of the two needs: how precisely a
// player would have to type to tell a number from its neighbour `b` apart.
std::int64_t placesSpanned(const DecimalNumber& a, const DecimalNumber& b);

// A weight in percent as files write it ("50", "33.33333", "-100"): whole percent toward zero,
// from -100 to 100; 0 (wrong) for a magnitude beyond 100.
int wholePercent(const DecimalNumber& weight);
