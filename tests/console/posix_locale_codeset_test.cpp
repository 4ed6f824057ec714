#include "console/posix_locale_codeset.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets the locale's variables for one case and puts back what they were.
class LocaleVariables {
 public:
  LocaleVariables(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* values[] = {lcAll, lcCtype, lang};
    for (int i = 0; i < 3; ++i) {
      const char* before = std::getenv(Names[i]);
      if (before != nullptr) saved_[i] = before;
      if (values[i] != nullptr) {
        setenv(Names[i], values[i], 1);
      } else {
        unsetenv(Names[i]);
      }
    }
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(Names[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(Names[i]);
      }
    }
  }
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  static constexpr const char* Names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

// An installed locale is known by its character set; one that is not, by its name.
TEST(LocaleCodeset, TheLocalesCharacterSetDecidesNotItsName) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", true},
      {"C.utf8", true},
      {"en_US.UTF-8", true},  // installed or not
      {"de_DE.ISO-8859-1", false},
      {"xx_XX.UTF-8", true},  // no such locale here: its name is all there is to go by
      {"xx_XX.ISO-8859-1", false},
      {"", false},  // the environment's, set to nothing below: "C"
  };
  const LocaleVariables none(nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(localeTakesUtf8(c.name), c.utf8) << '"' << c.name << '"';
  }
}

TEST(LocaleCodeset, TheUsersLocaleIsTheFirstVariableSet) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, nullptr, false},  // the C locale
      {"C", nullptr, "C.UTF-8", false},
      {"", "C.UTF-8", "C", true},  // an empty one counts as not set
      {nullptr, "POSIX", "C.UTF-8", false},
      {nullptr, nullptr, "xx_XX.UTF-8", true},
      {nullptr, nullptr, "xx_XX", false},
  };
  for (const auto& c : cases) {
    const LocaleVariables set(c.lcAll, c.lcCtype, c.lang);
    EXPECT_EQ(userLocaleTakesUtf8(), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
