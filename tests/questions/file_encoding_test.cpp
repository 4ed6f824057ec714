/*
 * Checks how a file's raw bytes become UTF-8 text before a question reader sees them. The first
 * tests call detectEncoding and decodeFileBytes directly, for the encoding, the text, its
 * ownership and the errors by line. The last one goes through readQuestionBytes and follows the
 * note on the encoding into the reports shown to a user.
 */
#include "questions/file_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "questions/question_file.h"

namespace {

TEST(FileEncoding, TheMarkOrTheBytesSayTheEncoding) {
  // The UTF-16 literals are given with their length, since a std::string made from a plain literal
  // would end at the first zero byte. In the surrogate case the bytes 3D D8 00 DE are the units
  // D83D and DE00, which together make U+1F600.
  const struct {
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  } cases[] = {
      // "Ésaü" as each encoding a teacher's program saves in writes it.
      {"Q,a\n", TextEncoding::Utf8, "Q,a\n"},
      {"\xEF\xBB\xBFQ,\xC3\x89sa\xC3\xBC\n", TextEncoding::Utf8, "Q,\xC3\x89sa\xC3\xBC\n"},
      {std::string("\xFF\xFEQ\0,\0\xC9\0s\0a\0\xFC\0\n\0", 16), TextEncoding::Utf16LittleEndian,
       "Q,\xC3\x89sa\xC3\xBC\n"},
      {std::string("\xFE\xFF\0Q\0,\0\xC9\0s\0a\0\xFC\0\n", 16), TextEncoding::Utf16BigEndian,
       "Q,\xC3\x89sa\xC3\xBC\n"},
      // A character beyond the Basic Multilingual Plane, as a surrogate pair.
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Utf16LittleEndian,
       "\xF0\x9F\x98\x80"},
      // Excel's "CSV" on Windows: Windows-1252, its curly quotes and dash in 0x80 to 0x9F.
      {"Q,\xC9sa\xFC\n", TextEncoding::Windows1252, "Q,\xC3\x89sa\xC3\xBC\n"},
      {"Naomi\x92s \x93son\x94 \x96 two", TextEncoding::Windows1252,
       "Naomi\xE2\x80\x99s \xE2\x80\x9Cson\xE2\x80\x9D \xE2\x80\x93 two"},
      {"\xFF\xFE", TextEncoding::Utf16LittleEndian, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Detection on its own and the decoder must name the same encoding.
    EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
    const DecodedText decoded = decodeFileBytes(c.bytes, nullptr);
    EXPECT_EQ(decoded.encoding, c.encoding);
    // The expected texts have no byte-order mark: it tells the encoding and is not part of the
    // text. A file of nothing but a mark is therefore empty, and no error.
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_TRUE(decoded.errors.empty());
  }
}

TEST(FileEncoding, UTF8BytesAreNotCopied) {
  const std::string bytes = "\xEF\xBB\xBFQ,a\n";
  // Not null, so that the comparison below can tell an owner that was passed on from one that was
  // dropped.
  const auto owner = std::make_shared<int>(1);
  const DecodedText decoded = decodeFileBytes(bytes, owner);
  // Comparing addresses proves that nothing was copied; the 3 is the length of the UTF-8 mark.
  EXPECT_EQ(decoded.text.data(), bytes.data() + 3);
  EXPECT_EQ(decoded.owner, owner);
}

TEST(FileEncoding, BytesThatAreNoTextAreNotedByLine) {
  const struct {
    std::string bytes;
    std::vector<FileNote> errors;
  } cases[] = {
      {"Q,a\nQ,\x81,b\x8D\nQ\x90,a\n",
       {{2, "text that is not Windows-1252 (the byte \\x81); save the file as UTF-8"},
        {3, "text that is not Windows-1252 (the byte \\x90); save the file as UTF-8"}}},
      // An odd byte at the end, and a surrogate without its pair.
      {std::string("\xFF\xFEQ\0\n\0a", 7),
       {{2, "text that is not UTF-16 (little-endian) (the byte \\x61); save the file as UTF-8"}}},
      {std::string("\xFE\xFF\xD8\x3D\0a", 6),
       {{1,
         "text that is not UTF-16 (big-endian) (the bytes \\xd8\\x3d); save the file as UTF-8"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(decodeFileBytes(c.bytes, nullptr).errors, c.errors);
  }
}

TEST(FileEncoding, CheckAndTheEndOfAGameSayTheEncodingAndHowToSaveAsUTF8) {
  const std::string note =
      "read as Windows-1252, as it is not UTF-8; save it as UTF-8 (\"CSV UTF-8\" in a "
      "spreadsheet's Save As) to be sure of its letters";
  // The format is left open, and the report below shows that the text was taken as CSV.
  const QuestionFileReading reading = readQuestionBytes(std::nullopt, "Who,\xC9sa\xFC,Gen 25\n");
  ASSERT_TRUE(reading.errors.empty());
  EXPECT_EQ(reading.encodingNote, note);
  EXPECT_EQ(checkReport("r.csv", reading),
            "r.csv: 1 question\nr.csv: " + note +
                "\nr.csv: CSV, fields separated by commas\nr.csv: columns read: 1 question, 2 "
                "answer, 3 reference, 4 on further answers\n");
  // The note on the encoding appears here even though no question was left out.
  EXPECT_EQ(leftOutLine("r.csv", reading), "talverin: r.csv: " + note + "\n");
  // A file refused says the encoding it was read in first.
  const QuestionFileReading refused = readQuestionBytes(std::nullopt, "Who\xC9\n");
  ASSERT_FALSE(refused.errors.empty());
  EXPECT_EQ(refused.errors.front(), (FileNote{0, note}));
  EXPECT_TRUE(readQuestionBytes(std::nullopt, "Who,Esau\n").encodingNote.empty());
}

}  // namespace
