#include "console/line_conversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

struct NumberCase {
  const char* line;
  float value;
};

constexpr NumberCase NumberCases[] = {
    {"", 0},
    {"   42", 42},
    {"5 apples", 5},
    {"1,000", 1},
    {"+7", 7},
    {"-7", -7},
    {".5", 0.5f},
    {"5.", 5},
    {"1e3", 1000},
    {"1D3", 1000},
    {"1d+3", 1000},
    {"2.5E-1", 0.25f},
    {"1E3.5", 1000},  // the exponent ends at the point
    {"1.2.3", 1.2f},  // a second point ends the number
    {"1E", 0},
    {"1E+", 0},
    {"5eggs", 0},  // "e" starts an exponent that has no digit
    {"5apples", 5},
    {"abc", 0},
    {".", 0},
    {"-", 0},
    {"- 5", 0},
    {"0.1", 0.1f},
    // Digit count: at most 18 before the exponent, leading zeros and digits
    // after the point included.
    {"000000000000000001", 1},
    {"0000000000000000001", 0},
    {"123456789012345678", 123456789012345678.0f},
    {"1234567890123456789", 0},
    {".0000000000000000001", 0},
    // The exponent less the digits after the point must lie in -306..306.
    {"1E307", 0},
    {"1E-307", 0},
    {"1E-306", 0},  // in range, and rounds to zero
    {"1E99999999999", 0},
    {"1E-99999999999", 0},
    // Correct rounding to the nearest float, ties to even.
    {"16777217", 16777216},
    {"16777219", 16777220},
    {"1.00000005960464478", 0x1.000002p0f},  // just above a tie; a double would round it away
    {"3.4028235677973366E38", std::numeric_limits<float>::max()},  // just below the overflow tie
    {"1E-45", 0x1p-149f},
    {"1E-46", 0},
    // Whole numbers in other bases, a 16-bit word read as signed.
    {"&H10", 16},
    {"&h1f", 31},
    {"&HFFFF", -1},
    {"&H7FFF", 32767},
    {"&H8000", -32768},
    {"&H10000", 0},
    {"&HFFFFFFFFFFFFFFFF", 0},
    {"&H1G", 1},
    {"&777", 511},
    {"&O17", 15},
    {"&q17", 15},
    {"&O177777", -1},
    {"&1777777", 0},
    {"&B101", 5},
    {"&b2", 0},  // no valid digit
    {"&8", 0},
    {"&", 0},
    {"&X1", 0},
    {"  &H20 rest", 32},
    {"-&H10", 0},
};

TEST(LineToNumber, ReadsTheNumberAtTheStartOfTheLine) {
  for (const auto& c : NumberCases) {
    const std::optional<float> value = lineToNumber(c.line);
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(*value, c.value) << '"' << c.line << '"';
  }
}

TEST(LineToNumber, HasNoValueBeyondSinglePrecision) {
  for (const char* line : {"1E39", "-1E39", "1E306", "1.5E307", "3.4028235677973367E38"}) {
    EXPECT_FALSE(lineToNumber(line).has_value()) << line;
  }
}

struct TextCase {
  const char* line;
  const char* text;
};

constexpr TextCase TextCases[] = {
    {"", ""},
    {"   ", ""},
    {"  Moses", "Moses"},
    {"Moses ", "Moses "},
    {"Moses, Aaron", "Moses"},
    {"\"a, b\"", "a, b"},
    {"  \"x\" tail", "x"},
    {"\"open to the end, ", "open to the end, "},
    {"a\"b", "a\"b"},  // a quote inside the text is kept
    {",x", ""},
    {"MoSeS", "MoSeS"},
};

TEST(LineToText, TakesTheTextAsTyped) {
  for (const auto& c : TextCases) EXPECT_EQ(lineToText(c.line), c.text) << c.line;
}

}  // namespace
