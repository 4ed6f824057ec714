#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

// Unicode's own conformance file, from Debian's unicode-data package (scripts/setup.sh).
constexpr const char* ConformanceFile = "/usr/share/unicode/NormalizationTest.txt";

// "0044 0307" as UTF-8.
std::string fromCodePoints(const std::string& field) {
  std::istringstream words(field);
  std::string text;
  std::string word;
  while (words >> word) appendUtf8(text, static_cast<char32_t>(std::stoul(word, nullptr, 16)));
  return text;
}

// Every line of the file: the source, its NFC and NFD columns (and the compatibility forms,
// which Form C leaves as they are) composed as Form C says; the quick check never claims a text
// is in Form C when it is not; leaving the marks out of any column gives one text.
TEST(NormalisationConformance, EveryLineOfUnicodesTestFile) {
  std::ifstream file(ConformanceFile);
  ASSERT_TRUE(file) << ConformanceFile << " is missing: scripts/setup.sh installs unicode-data";
  std::size_t lines = 0;
  std::size_t failures = 0;
  std::string line;
  while (std::getline(file, line) && failures < 20) {
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::string> column;
    std::istringstream fields(line);
    for (std::string field; column.size() < 5 && std::getline(fields, field, ';');) {
      column.push_back(fromCodePoints(field));
    }
    ASSERT_EQ(column.size(), 5u) << line;
    ++lines;
    const std::string& nfc = column[1];
    const std::string& nfkc = column[3];
    const bool right = toNfc(column[0]) == nfc && toNfc(nfc) == nfc && toNfc(column[2]) == nfc &&
                       toNfc(nfkc) == nfkc && toNfc(column[4]) == nfkc &&
                       withoutMarks(column[0]) == withoutMarks(column[2]);
    for (const std::string& text : column) {
      if (isSurelyNfc(text) && toNfc(text) != text) ++failures;
    }
    if (!right) {
      ++failures;
      ADD_FAILURE() << line;
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GT(lines, 19000u);  // the whole file was read
}

}  // namespace
