#include "questions/aiken_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/questions/reading_text.h"

namespace {

using Lines = std::vector<std::string>;

TEST(AikenReader, ReadsQuestionsWithTheirLetteredChoices) {
  const std::string text =
      "\xEF\xBB\xBFWho was Ruth's mother-in-law?\r\n"
      "A. Orpah\r\nB) Naomi\r\nC. Boaz\r\nANSWER: B\r\n"
      "Which kinsman married Ruth\n"  // no blank line between: Aiken needs none
      "A) Boaz\nB) Obed\n  ANSWER:A  \n\n\n";
  EXPECT_EQ(
      describe(readAikenQuestions(text)),
      (Lines{"1 Who was Ruth's mother-in-law | b) Naomi |  | choice: Orpah(0%) Naomi Boaz(0%)",
             "6 Which kinsman married Ruth | a) Boaz |  | choice: Boaz Obed(0%)"}));
}

TEST(AikenReader, NotesEveryBrokenQuestionByItsLine) {
  const struct {
    const char* what;
    std::string text;
    Lines read;
  } cases[] = {
      {"an answer line naming no choice",
       "Q\nA. x\nB. y\nANSWER: C\n",
       {"4 error: an ANSWER: line that names no choice; it gives the letter of one, A to B"}},
      {"no answer line",
       "Q\nA. x\nB. y\n\nNext\nA. x\nB. y\nANSWER: A\n",
       {"5 Next | a) x |  | choice: x y(0%)",
        "1 error: a question without its ANSWER: line after its choices"}},
      {"choices out of order",
       "Q\nA. x\nC. y\nANSWER: A\n",
       {"3 error: the choice C where B comes next; choices are lettered from A in order"}},
      {"a question over two lines",
       "Q\nmore of it\nA. x\nB. y\nANSWER: A\n",
       {"2 error: a question on more than one line, or its choices not written \"A. text\" or "
        "\"A) text\"; a question is one line"}},
      {"one choice", "Q\nA. x\nANSWER: A\n", {"3 error: a question with fewer than two choices"}},
      {"an answer line alone",
       "ANSWER: A\n",
       {"1 error: an ANSWER: line without a question and its choices before it"}},
      {"a choice without its question",
       "A. x\nB. y\nANSWER: A\n",
       {"1 error: a choice without its question; a question's line comes first"}},
      {"a control character",
       "Q\x1b[2J\nA. x\nB. y\nANSWER: A\n",
       {"1 error: a control character (U+001B)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(readAikenQuestions(c.text)), c.read) << c.what;
  }
}

TEST(AikenReader, IsKnownByItsText) {
  EXPECT_TRUE(looksLikeAiken("Q?\nA. x\nB) y\nANSWER: B\n"));
  EXPECT_TRUE(looksLikeAiken("\n\nQ?\r\nA) x\r\nB) y\r\nANSWER: A\r\n"));
  EXPECT_FALSE(looksLikeAiken("question,answer\nANSWER: B,x\n"));
  EXPECT_FALSE(looksLikeAiken("Q {=a}\n\nANSWER: B\n"));
  EXPECT_FALSE(looksLikeAiken("Q?\nA. x\nANSWER: maybe\n"));
}

}  // namespace
