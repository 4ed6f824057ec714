#include "web/page_questions.h"

#include <gtest/gtest.h>

#include <string>

#include "questions/question_file.h"

namespace {

constexpr std::string_view GoodCsv =
    "question,answer,reference\nWho led Israel out of Egypt?,Moses,Exodus 3:10\n";

TEST(PageQuestions, AGoodFileIsPlayedAndCountedAsTheCheckCountsIt) {
  const PageQuestions read = readPageQuestions("exodus.csv", GoodCsv);
  ASSERT_TRUE(read.reading);
  EXPECT_EQ(read.messages, checkReport("exodus.csv", *read.reading));
  EXPECT_EQ(read.messages.rfind("exodus.csv: 1 question", 0), 0U) << read.messages;
}

TEST(PageQuestions, ABrokenFileGetsTheDesktopsLinesAndIsNotPlayed) {
  const std::string broken = "question,answer,reference\nWho was first?\n";
  const PageQuestions read = readPageQuestions("broken.csv", broken);
  EXPECT_FALSE(read.reading);
  EXPECT_EQ(read.messages,
            errorLines("broken.csv", readQuestionText(QuestionFormat::Csv, broken).errors));
}

TEST(PageQuestions, TheNameSaysTheFormatAndATextFileItsText) {
  EXPECT_EQ(readPageQuestions("notes.doc", GoodCsv).messages, unknownEndingError("notes.doc"));
  const std::string gift = "::q1:: Who led Israel out of Egypt? {=Moses}\n";
  EXPECT_TRUE(readPageQuestions("export.txt", gift).reading);
  EXPECT_TRUE(readPageQuestions("sheet.TXT", GoodCsv).reading);
}

TEST(PageQuestions, ANameThatCouldDriveTheScreenIsShownEscaped) {
  const PageQuestions read = readPageQuestions("a\x1b[2Jb.csv", GoodCsv);
  ASSERT_TRUE(read.reading);
  EXPECT_EQ(read.messages.find('\x1b'), std::string::npos) << read.messages;
}

TEST(PageQuestions, AFileLargerThanTheDesktopTakesIsRefused) {
  const std::string huge(LargestQuestionFileBytes + 1, 'x');
  const PageQuestions read = readPageQuestions("huge.csv", huge);
  EXPECT_FALSE(read.reading);
  EXPECT_EQ(read.messages, "huge.csv: larger than the 16 MB a question file may have\n");
}

TEST(PageQuestions, ACategoryKeepsItsQuestionsAndOneTheFileLacksIsRefused) {
  const std::string gift =
      "$CATEGORY: Torah/Exodus\n::q1:: Who led Israel out of Egypt? {=Moses}\n\n"
      "$CATEGORY: Torah/Genesis\n::q2:: Who built the ark? {=Noah}\n\n"
      "::q3:: Who was Abraham's son? {=Isaac}\n";
  const PageQuestions kept = readPageQuestions("torah.gift", gift, "genesis");
  ASSERT_TRUE(kept.reading);
  EXPECT_EQ(questionCount(kept.reading->list), 2);
  const PageQuestions refused = readPageQuestions("torah.gift", gift, "Numbers");
  EXPECT_FALSE(refused.reading);
  EXPECT_EQ(refused.messages.rfind("torah.gift:", 0), 0U) << refused.messages;
}

}  // namespace
