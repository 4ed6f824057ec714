#include "console/locale_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleEncoding, TheFirstVariableSetDecides) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "de_DE@euro", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},  // the C locale
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "he_IL.UTF-8", "C", true},  // an empty one counts as not set
      {nullptr, "POSIX", "C.UTF-8", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localeTakesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
