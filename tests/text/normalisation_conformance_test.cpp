#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

// Unicode's own conformance file, from Debian's unicode-data package (scripts/setup.sh), which
// ships it compressed.
constexpr const char* ConformanceFile = "/usr/share/unicode/NormalizationTest.txt.bz2";

// The whole of a bzip2 file, through bzip2 itself; empty when it cannot be read.
std::string decompressed(const char* path) {
  const std::string command = std::string("bzip2 -dc < ") + path + " 2>/dev/null";
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  if (!pipe) return text;
  char block[1 << 16];
  for (std::size_t read; (read = std::fread(block, 1, sizeof block, pipe.get())) > 0;) {
    text.append(block, read);
  }
  return text;
}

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
  std::istringstream file(decompressed(ConformanceFile));
  ASSERT_FALSE(file.str().empty())
      << ConformanceFile << " is missing: scripts/setup.sh installs unicode-data and bzip2";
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
