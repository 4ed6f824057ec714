#include "console/number_format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/error_positions.h"
#include "errors/program_error.h"

namespace {

constexpr std::size_t SignificantDigits = 16;      // digits of D, the rounded mantissa
constexpr int FloatMantissaBits = 24;              // frexp's fraction scaled to a whole number
constexpr int FixedLowestPower = -1;               // fixed notation down to 0.1
constexpr int FixedHighestPower = 15;              // and up to 10^16 (exclusive)
constexpr std::uint64_t LimbBase = 1'000'000'000;  // a limb holds 9 decimal digits
constexpr int LimbDigits = 9;
// Largest factors a 9-digit limb can be multiplied by without leaving 64 bits.
constexpr int MaxTwoStep = 31;   // 2^31
constexpr int MaxFiveStep = 13;  // 5^13

// A whole number in base 10^9, least significant limb first: enough to hold
// the exact decimal expansion of any single-precision value.
using BigNumber = std::vector<std::uint32_t>;

void multiply(BigNumber& number, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : number) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % LimbBase);
    carry = product / LimbBase;
  }
  while (carry != 0) {
    number.push_back(static_cast<std::uint32_t>(carry % LimbBase));
    carry /= LimbBase;
  }
}

void multiplyByPower(BigNumber& number, std::uint64_t base, int maxStep, int exponent) {
  while (exponent > 0) {
    const int step = exponent < maxStep ? exponent : maxStep;
    std::uint64_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= base;
    multiply(number, factor);
    exponent -= step;
  }
}

std::string decimalDigits(const BigNumber& number) {
  std::string digits = std::to_string(number.back());
  for (std::size_t i = number.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(number[i]);
    digits.append(static_cast<std::size_t>(LimbDigits) - limb.size(), '0');
    digits += limb;
  }
  return digits;
}

// The exact value of a positive finite float as digits × 10^scale, the
// digits without leading zeros; scale is 0 exactly when the value is whole.
struct ExactDecimal {
  std::string digits;
  int scale = 0;
};

ExactDecimal exactDecimal(float magnitude) {
  int exponent = 0;
  const float fraction = std::frexp(magnitude, &exponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, FloatMantissaBits));
  int binaryExponent = exponent - FloatMantissaBits;
  while (binaryExponent < 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++binaryExponent;
  }
  BigNumber number{mantissa};
  if (binaryExponent >= 0) {
    multiplyByPower(number, 2, MaxTwoStep, binaryExponent);
    return {decimalDigits(number), 0};
  }
  // m / 2^j = m × 5^j / 10^j
  multiplyByPower(number, 5, MaxFiveStep, -binaryExponent);
  return {decimalDigits(number), binaryExponent};
}

// Rounds to exactly 16 digits, ties to even; returns true when the rounding
// carried into a 17th digit (the digits are then 1 followed by zeros).
bool roundToSignificant(std::string& digits) {
  if (digits.size() <= SignificantDigits) {
    digits.append(SignificantDigits - digits.size(), '0');
    return false;
  }
  const char firstDropped = digits[SignificantDigits];
  const bool restNonZero =
      digits.find_first_not_of('0', SignificantDigits + 1) != std::string::npos;
  const bool lastKeptOdd = (digits[SignificantDigits - 1] - '0') % 2 == 1;
  digits.resize(SignificantDigits);
  const bool up = firstDropped > '5' || (firstDropped == '5' && (restNonZero || lastKeptOdd));
  if (!up) return false;
  for (std::size_t i = SignificantDigits; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.front() = '1';
  return true;
}

std::string withoutTrailingZeros(std::string digits) {
  const auto last = digits.find_last_not_of('0');
  digits.erase(last == std::string::npos ? 0 : last + 1);
  return digits;
}

std::string pointAndFraction(const std::string& fraction) {
  const std::string kept = withoutTrailingZeros(fraction);
  return kept.empty() ? std::string() : "." + kept;
}

std::string magnitudeText(float magnitude) {
  ExactDecimal exact = exactDecimal(magnitude);
  // Whole numbers below 10^16 have at most 16 digits and are shown in full.
  if (exact.scale == 0 && exact.digits.size() <= SignificantDigits) return exact.digits;

  int power = static_cast<int>(exact.digits.size()) - 1 + exact.scale;  // X
  std::string rounded = std::move(exact.digits);
  if (roundToSignificant(rounded)) ++power;

  if (power >= FixedLowestPower && power <= FixedHighestPower) {
    const auto integerDigits = static_cast<std::size_t>(power + 1);
    return rounded.substr(0, integerDigits) + pointAndFraction(rounded.substr(integerDigits));
  }
  const int powerMagnitude = power < 0 ? -power : power;
  std::string exponent = std::to_string(powerMagnitude);
  exponent.insert(0, 3 - exponent.size(), '0');
  return rounded.substr(0, 1) + pointAndFraction(rounded.substr(1)) + "E" +
         (power < 0 ? "-" : "+") + exponent;
}

}  // namespace

std::string formatNumber(float value) {
  if (!std::isfinite(value)) throw ProgramError(ValueTooLargeError, PrintNumberErrorPosition);
  const char sign = value < 0 ? '-' : ' ';  // a negative zero is not below zero
  const float magnitude = std::fabs(value);
  const std::string digits = magnitude == 0 ? std::string("0") : magnitudeText(magnitude);
  return sign + digits + ' ';
}
