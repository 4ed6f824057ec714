#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/error_positions.h"
#include "errors/program_error.h"

namespace {

struct FormatCase {
  float value;
  const char* text;
};

// Values are written as float literals or hex floats: the text shows the
// digits of the exact single-precision value, not of the literal.
constexpr FormatCase FormatCases[] = {
    {250.0f, " 250 "},
    {0.0f, " 0 "},
    {-0.0f, " 0 "},  // a negative zero is not below zero
    {-3.0f, "-3 "},
    {2.5f, " 2.5 "},
    {0.5f, " .5 "},
    {-0.75f, "-.75 "},
    {0.1f, " .1000000014901161 "},
    {12345.678f, " 12345.677734375 "},
    {0.05f, " 5.000000074505806E-002 "},
    {1e16f, " 1.000000027256422E+016 "},
    {1.0f, " 1 "},
    {100.0f, " 100 "},
    {16777216.0f, " 16777216 "},
    {123456789.0f, " 123456792 "},
    {1e15f, " 999999986991104 "},             // whole and below 10^16: every digit
    {0.3f, " .300000011920929 "},             // 16th digit 0 dropped
    {0x1.fffffep-1f, " .9999999403953552 "},  // X = -1: point first
    {1048575.9375f, " 1048575.9375 "},
    // Exact ties at the 17th digit go to the even 16th digit.
    {0x1.000002p10f, " 1024.000122070312 "},  // 1024.0001220703125
    {0x1.000006p10f, " 1024.000366210938 "},  // 1024.0003662109375
    {0x1p-24f, " 5.960464477539062E-008 "},   // 5.9604644775390625E-008
    {-1e20f, "-1.000000020040877E+020 "},
    {std::numeric_limits<float>::max(), " 3.402823466385289E+038 "},
    {0x1p-149f, " 1.401298464324817E-045 "},  // smallest subnormal
    {0x1p-10f, " 9.765625E-004 "},            // exponent form, zeros dropped
};

TEST(FormatNumber, GivesTheExactDigitsInTheFixedForm) {
  for (const auto& c : FormatCases) {
    EXPECT_EQ(formatNumber(c.value), c.text) << std::hexfloat << c.value;
  }
}

TEST(FormatNumber, RefusesValuesThatAreNotFiniteWithError6) {
  for (const float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    try {
      formatNumber(value);
      ADD_FAILURE() << value;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number, ValueTooLargeError);
      EXPECT_EQ(error.position, PrintNumberErrorPosition);
    }
  }
}

}  // namespace
