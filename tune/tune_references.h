#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Embedded references let a tune string take a number ("=") or a whole other tune string ("X")
// from the program while it is played.
//
// A reference is 5 bytes inside the tune string: a type byte, then a 4-byte locator. The locator
// is the index of an entry in the registry's table for that type, written as an unsigned 32-bit
// little-endian number: index 1 is the bytes 01 00 00 00. An index beyond the end of its table is
// refused with error 5, as is an "X" reference when referenced strings are already nested
// MaxTuneNesting deep (a string that refers to itself ends there).

constexpr std::uint8_t Int32ReferenceType = 1;   // int32Variables
constexpr std::uint8_t Int16ReferenceType = 2;   // int16Variables
constexpr std::uint8_t TuneReferenceType = 3;    // tuneStrings, only after "X"
constexpr std::uint8_t SingleReferenceType = 4;  // singleVariables
constexpr std::uint8_t DoubleReferenceType = 8;  // doubleVariables

constexpr std::size_t ReferenceBytes = 5;  // type byte and locator
constexpr std::size_t LocatorBytes = 4;

// Referenced strings may nest this deep below the string given to playTune; the saved positions
// live in a fixed array so that playing allocates nothing.
constexpr std::size_t MaxTuneNesting = 32;

// A call may enter referenced strings this many times in all: the nesting limit bounds the depth,
// not the work, and a string that refers to itself twice would otherwise double its work at every
// level. The reference that passes the limit is refused with error 5.
constexpr std::size_t MaxTuneReferencesPerCall = 4096;

// The numeric variables and tune strings that tune strings may refer to. The program owns it and
// may change the values between calls; the quiz's own tunes refer to nothing.
struct TuneReferences {
  std::vector<std::int32_t> int32Variables;
  std::vector<std::int16_t> int16Variables;
  std::vector<float> singleVariables;
  std::vector<double> doubleVariables;
  std::vector<std::string> tuneStrings;
};

// The 5 bytes that refer to entry `index` of the table for `typeByte`, for building tune strings.
std::string referenceText(std::uint8_t typeByte, std::uint32_t index);

// Reads the little-endian index from the first 4 bytes of `locator`.
std::uint32_t decodeLocator(std::string_view locator);

// True for the type bytes of numeric variables (1, 2, 4, 8).
bool isNumberReferenceType(std::uint8_t typeByte);

// The value of a numeric variable as a tune number: rounded to the nearest integer, a half to the
// even neighbour, when it lies between 0 and 65535 inclusive; nothing otherwise. `typeByte` must
// be a numeric type; an unknown index fails with error 5.
std::optional<std::uint16_t> referencedNumber(const TuneReferences& references,
                                              std::uint8_t typeByte, std::uint32_t index);

// The referenced tune string; an unknown index fails with error 5.
std::string_view referencedTune(const TuneReferences& references, std::uint32_t index);
