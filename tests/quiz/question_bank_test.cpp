#include "quiz/question_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>

#include "console/text_console.h"
#include "tests/support/bank_record.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_terminal.h"

namespace {

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool asksYesNo(std::string_view question) {
  for (std::string_view tail : {"(y/n)", "(y or n)", "(y/n/depends)"}) {
    if (endsWith(question, tail) || endsWith(question, std::string(tail) + " ")) return true;
  }
  return false;
}

// The records whose texts are fixed, at their numbers.
struct Sample {
  int number;
  QuestionRecord record;
};
constexpr Sample Samples[] = {
    {1, {"Which brother of Nadab's shared his fate", "Abihu", "Lev. 10:1-2"}},
    {19, {"How many commandments are in the Torah", "613", "Maimonides"}},
    {33,
     {"What chapter and verse in Genesis records that God created the universe", "1:1",
      "Genesis 1:1"}},
    {34, {"Which book records that Abel killed his brother Cain", "none", "Cain killed Abel"}},
    {55,
     {"Is the holiday of Yom Haatzma'ut mentioned in the Bible (y or n)", "n",
      "(Israel Independence Day)"}},
    {61, {"On which day did God create the sky (number) ", "2", "Genesis 1:7"}},
    {73, {"What is English for Eliyahu", "Elijah", " "}},
    {75, {"Lot's wife turned into a pillar of ... WHAT?", "salt", "Genesis 19:26"}},
    {190, {"Does the Torah allow Jews to eat sheep (y/n) ", "y", "Deut. 14:4"}},
    {193,
     {"Does the Torah allow Jews to eat animals that chew the cud (y/n/depends) ", "depends",
      "Deut. 14:6 -- must have true hooves also"}},
    {249, {"Which prophet went up to heaven in a chariot of fire", "Elijah", "2 Kings 2:11"}},
    {250, {"Which prophet succeeded Elijah", "Elisha", "2 Kings 2:15"}},
};

bool isSample(int number) {
  return std::any_of(std::begin(Samples), std::end(Samples),
                     [number](const Sample& s) { return s.number == number; });
}

TEST(QuestionBank, SampleRecordsStandVerbatimAtTheirNumbers) {
  for (const Sample& s : Samples) {
    const QuestionRecord& r = bankRecord(s.number);
    EXPECT_EQ(r.question, s.record.question) << s.number;
    EXPECT_EQ(r.answer, s.record.answer) << s.number;
    EXPECT_EQ(r.reference, s.record.reference) << s.number;
  }
}

TEST(QuestionBank, EveryRecordFollowsTheConventions) {
  std::set<std::string> questions;
  for (int n = 1; n <= QuestionBankSize; ++n) {
    const QuestionRecord& r = bankRecord(n);
    SCOPED_TRACE("record " + std::to_string(n) + ": " + std::string(r.question));
    EXPECT_TRUE(printable(r.question) && printable(r.answer) && printable(r.reference));
    EXPECT_GE(r.question.size(), 20u);
    EXPECT_LE(r.question.size(), 84u);
    EXPECT_NE(r.question.front(), ' ');
    EXPECT_FALSE(endsWith(r.question, "  "));
    EXPECT_GE(r.answer.size(), 1u);
    EXPECT_LE(r.answer.size(), 12u);
    EXPECT_EQ(r.answer.find_first_of(" ,\""), std::string_view::npos);
    EXPECT_GE(r.reference.size(), 1u);
    EXPECT_LE(r.reference.size(), 40u);
    const bool yesNoAnswer = r.answer == "y" || r.answer == "n" || r.answer == "depends";
    EXPECT_EQ(yesNoAnswer, asksYesNo(r.question));
    EXPECT_TRUE(questions.insert(std::string(r.question)).second) << "asked twice";
  }
}

// Every record but the fixed samples, shown from column 1 as the game shows
// it, keeps its question, the marker and its typed answer on one row: 79
// columns at most, so that the cursor after the answer stays on that row too.
TEST(QuestionBank, EveryRecordButTheSamplesFitsItsRowWithTheAnswerTyped) {
  constexpr std::size_t RowColumnsBeforeTheCursor = 79;
  for (int n = 1; n <= QuestionBankSize; ++n) {
    if (isSample(n)) continue;
    const QuestionRecord& r = bankRecord(n);
    SCOPED_TRACE("record " + std::to_string(n) + ": " + std::string(r.question));
    EXPECT_LE(r.question.size() + 2 + r.answer.size(), RowColumnsBeforeTheCursor);
    ScriptedTerminal terminal;
    TextConsole console(terminal);
    terminal.pushLine(r.answer);
    printText(console, r.question);
    readText(console);
    EXPECT_EQ(trimmedRowText(console.screen, 1),
              std::string(r.question) + "? " + std::string(r.answer));
    EXPECT_EQ(console.screen.cursorRow, 2);
  }
}

TEST(QuestionBank, CitationsUseOneFormPerBook) {
  const std::set<std::string> books{
      "Genesis",      "Exodus",       "Lev.",         "Numbers",       "Deut.",    "Joshua",
      "Judges",       "Ruth",         "1 Samuel",     "2 Samuel",      "1 Kings",  "2 Kings",
      "1 Chronicles", "2 Chronicles", "Ezra",         "Nehemiah",      "Esther",   "Job",
      "Psalms",       "Proverbs",     "Ecclesiastes", "Song of Songs", "Isaiah",   "Jeremiah",
      "Lamentations", "Ezekiel",      "Daniel",       "Hosea",         "Joel",     "Amos",
      "Obadiah",      "Jonah",        "Micah",        "Nahum",         "Habakkuk", "Zephaniah",
      "Haggai",       "Zechariah",    "Malachi"};
  // A citation is a book, a chapter and usually verses; notes may follow " -- ".
  const std::regex citation(R"(^(.+?) \d+(:\d+)?([-,:\d ]*)?( -- .*)?$)");
  for (int n = 1; n <= QuestionBankSize; ++n) {
    const std::string reference(bankRecord(n).reference);
    std::smatch match;
    if (std::regex_match(reference, match, citation)) {
      EXPECT_TRUE(books.count(match[1].str()) == 1) << "record " << n << ": " << reference;
    }
  }
}

TEST(QuestionBank, ContentCountsMatchTheBankDesign) {
  int digitAnswers = 0, chapterVerse = 0, yes = 0, no = 0, depends = 0, capitalised = 0;
  int blankReferences = 0, trailingSpace = 0, ownQuestionMark = 0;
  for (const QuestionRecord& r : questionBank()) {
    digitAnswers += allDigits(r.answer);
    chapterVerse += r.answer == "1:1";
    yes += r.answer == "y";
    no += r.answer == "n";
    depends += r.answer == "depends";
    capitalised += std::isupper(static_cast<unsigned char>(r.answer.front())) != 0;
    blankReferences += r.reference == " ";
    trailingSpace += r.question.back() == ' ';
    ownQuestionMark += r.question.find('?') != std::string_view::npos;
  }
  EXPECT_EQ(digitAnswers, 47);
  EXPECT_EQ(chapterVerse, 1);
  EXPECT_EQ(yes, 12);
  EXPECT_EQ(no, 12);
  EXPECT_EQ(depends, 1);
  EXPECT_EQ(capitalised, 157);
  EXPECT_EQ(blankReferences, 4);
  EXPECT_EQ(trailingSpace, 11);
  EXPECT_EQ(ownQuestionMark, 3);
}

}  // namespace
