#include "tune/tune_references.h"

#include <cmath>

#include "tune/tune_error.h"

namespace {

constexpr double LargestTuneNumber = 65535.0;  // numbers of the notation are 16-bit unsigned

template <typename Value>
Value entryAt(const std::vector<Value>& table, std::uint32_t index) {
  if (index >= table.size()) refuseTune();
  return table[index];
}

// Rounds half to even without depending on the floating-point environment's rounding mode.
std::optional<std::uint16_t> tuneNumber(double value) {
  if (!(value >= 0.0 && value <= LargestTuneNumber)) return std::nullopt;  // NaN too
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::uint16_t>(whole);
}

}  // namespace

std::string referenceText(std::uint8_t typeByte, std::uint32_t index) {
  std::string text(ReferenceBytes, '\0');
  text[0] = static_cast<char>(typeByte);
  for (std::size_t i = 0; i < LocatorBytes; ++i) {
    text[1 + i] = static_cast<char>((index >> (8 * i)) & 0xFFu);
  }
  return text;
}

std::uint32_t decodeLocator(std::string_view locator) {
  std::uint32_t index = 0;
  for (std::size_t i = 0; i < LocatorBytes; ++i) {
    index |= static_cast<std::uint32_t>(static_cast<unsigned char>(locator[i])) << (8 * i);
  }
  return index;
}

bool isNumberReferenceType(std::uint8_t typeByte) {
  return typeByte == Int32ReferenceType || typeByte == Int16ReferenceType ||
         typeByte == SingleReferenceType || typeByte == DoubleReferenceType;
}

std::optional<std::uint16_t> referencedNumber(const TuneReferences& references,
                                              std::uint8_t typeByte, std::uint32_t index) {
  switch (typeByte) {
    case Int32ReferenceType:
      return tuneNumber(entryAt(references.int32Variables, index));
    case Int16ReferenceType:
      return tuneNumber(entryAt(references.int16Variables, index));
    case SingleReferenceType:
      return tuneNumber(entryAt(references.singleVariables, index));
    case DoubleReferenceType:
      return tuneNumber(entryAt(references.doubleVariables, index));
    default:
      refuseTune();
  }
}

std::string_view referencedTune(const TuneReferences& references, std::uint32_t index) {
  if (index >= references.tuneStrings.size()) refuseTune();
  return references.tuneStrings[index];
}
