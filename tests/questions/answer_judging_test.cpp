#include "questions/answer_judging.h"

#include <gtest/gtest.h>

#include <string>

#include "questions/csv_reader.h"
#include "questions/gift_reader.h"
#include "quiz/question_wrap.h"
#include "text/letter_case.h"

namespace {

struct JudgingCase {
  const char* file;  // one question, in GIFT or (ending in ".csv") CSV
  const char* typed;
  bool right;
};

bool judged(const JudgingCase& c) {
  const std::string_view file = c.file;
  const bool csv = file.ends_with(".csv");
  const QuestionFileReading reading =
      csv ? readCsvQuestions(file.substr(0, file.size() - 4)) : readGiftQuestions(file);
  EXPECT_TRUE(reading.errors.empty()) << c.file;
  EXPECT_EQ(reading.list.questions.size(), 1u) << c.file;
  if (reading.list.questions.size() != 1) return false;
  return isRightAnswer(reading.list, reading.list.questions.front(), c.typed);
}

TEST(AnswerJudging, EachKindJudgesAsItsFormatSays) {
  const JudgingCase cases[] = {
      // CSV: exactly, as the built-in bank, any of the answers.
      {"Q,Moab,r,Moabite.csv", "Moab", true},
      {"Q,Moab,r,Moabite.csv", "Moabite", true},
      {"Q,Moab,r,Moabite.csv", "moab", false},
      {"Q,Moab,r,Moabite.csv", "Moab ", false},
      {"Q,\xC3\x89sa\xC3\xBC,r.csv", "\xC3\x89sa\xC3\xBC", true},
      {"Q,\xC3\x89sa\xC3\xBC,r.csv", "\xC3\xA9sa\xC3\xBC", false},
      // GIFT short answer: any listed answer, letter case ignored, beyond ASCII too.
      {"Q {=Naomi =Noomi}", "NAOMI", true},
      {"Q {=Naomi =Noomi}", "noomi", true},
      {"Q {=Naomi =Noomi}", "Naomi ", false},
      {"Q {=Naomi =%50%Mara}", "Mara", true},  // half right is taken as right
      {"Q {=Naomi =%0%Mara#no}", "Mara", false},
      {"Q {=\xC3\x89sa\xC3\xBC}", "\xC3\xA9SA\xC3\x9C", true},
      {"Q {=\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1}", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
       true},                                                                               // Greek
      {"Q {=\xD0\x9C\xD0\xBE\xD0\xB0\xD0\xB2}", "\xD0\xBC\xD0\xBE\xD0\xB0\xD0\xB2", true},  // Моав
      {"Q {=\xC5\x81\xC3\xB3"
       "d\xC5\xBA}",
       "\xC5\x82\xC3\x93"
       "D\xC5\xB9",
       true},  // Łódź
      // Numbers: within the range, ends included, in any decimal form.
      {"Q {#2}", "2", true},
      {"Q {#2}", "2.0", true},
      {"Q {#2}", "+2 ", true},
      {"Q {#2}", "3", false},
      {"Q {#2}", "two", false},
      {"Q {#2}", "", false},
      {"Q {#2}", "0x2", false},
      {"Q {#2}", "inf", false},
      {"Q {#10:1}", "9", true},
      {"Q {#10:1}", "11", true},
      {"Q {#10:1}", "11.01", false},
      {"Q {#1.5:0.1}", "1.4", true},
      {"Q {#1.5:0.1}", "1.6", true},
      {"Q {#1..5}", "1e0", true},
      {"Q {#1..5}", "5.5", false},
      {"Q {#-3..-1}", "-2", true},
      {"Q {#=3 =7:0.5}", "7.5", true},
      // True or false: y or n, in either case.
      {"Q {T}", "y", true},
      {"Q {T}", "Y", true},
      {"Q {T}", "n", false},
      {"Q {T}", "yes", true},
      {"Q {T}", "True", true},
      {"Q {T}", "t", true},
      {"Q {T}", "f", false},
      {"Q {T}", "maybe", false},
      {"Q {F}", "No", true},
      {"Q {F}", "FALSE", true},
      // Multiple choice: the letter of the right choice, in either case, with its ")" or "."
      // or without, or the choice's own text.
      {"Q {~Orpah =Ruth ~Naomi}", "b", true},
      {"Q {~Orpah =Ruth ~Naomi}", "B", true},
      {"Q {~Orpah =Ruth ~Naomi}", "b)", true},
      {"Q {~Orpah =Ruth ~Naomi}", "B.", true},
      {"Q {~Orpah =Ruth ~Naomi}", "a", false},
      {"Q {~Orpah =Ruth ~Naomi}", "Ruth", true},
      {"Q {~Orpah =Ruth ~Naomi}", "ruth", false},
      {"Q {~Orpah =Ruth ~Naomi}", "Orpah", false},
      {"Q {~Orpah =Ruth ~Naomi}", "b))", false},
      {"Q {~Orpah =Ruth ~Naomi}", "d", false},
      // Several right choices: all of them, typed together in any order.
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "ab", true},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "b, a", true},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "B A", true},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "a) b)", true},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "abc", false},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "c", false},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "aa", false},
      {"Q {~%50%Mahlon ~%50%Chilion ~%-100%Obed}", "ad", false},
      // What a keyboard types matches the curly quotes an editor's autocorrect wrote.
      {"Q {=Noah\xE2\x80\x99s ark}", "Noah's ark", true},
      {"Q {=Noah's ark}", "Noah\xE2\x80\x99s ark", true},
      {"Q,\xE2\x80\x9CI am\xE2\x80\x9D,r.csv", "\"I am\"", true},
      {"Q {~x =Noah\xE2\x80\x99s ark}", "Noah's ark", true},
      // A short answer's "*" stands for any run of characters; "\*" for a star.
      {"Q {=%100%Elija*}", "Elijah", true},
      {"Q {=%100%Elija*}", "elija", true},
      {"Q {=%100%Elija*}", "Elisha", false},
      {"Q {=*kings*}", "Two Kings 2", true},
      {"Q {=a\\*b}", "a*b", true},
      {"Q {=a\\*b}", "axb", false},
      {"Q,Elija*,r.csv", "Elijah", false},
      // Numbers in exact decimal: 0.1 + 0.2 is 0.3, and the ends are where they are written.
      {"Q {#0.3:0.1}", "0.2", true},
      {"Q {#0.3:0.1}", "0.4", true},
      {"Q {#0.3:0.1}", "0.40000000000000001", false},
      {"Q {#1e300}", "1000e297", true},
      {"Q {#-0}", "0", true},
      {"Q {#0.1..0.2}", ".15", true},
      {"Q {#0.1..0.2}", "1.", false},
      {"Q {FALSE}", "N", true},
      {"Q {FALSE}", "y", false},
  };
  for (const JudgingCase& c : cases) {
    EXPECT_EQ(judged(c), c.right) << c.file << " typed '" << c.typed << "'";
  }
}

// Forgiving, for every format: letter case, accents and surrounding spaces never count; the
// numbers, choices and true-or-false words are judged as they are.
TEST(AnswerJudging, ForgivingForgivesCaseAccentsAndSpacesEverywhere) {
  const JudgingCase cases[] = {
      {"Q,Ruth,r.csv", "ruth", true},
      {"Q,Ruth,r.csv", "  RUTH  ", true},
      {"Q,Ruth,r.csv", "Rut", false},
      {"Q,\xC3\x89sa\xC3\xBC,r.csv", "esau", true},
      {"Q {=\xC3\x89sa\xC3\xBC}", "ESAU ", true},
      {"Q {=Esau}", "\xC3\xA9sa\xC3\xBC", true},
      {"Q {#2}", " 2 ", true},
      {"Q {~Orpah =Ruth}", " B ", true},
      {"Q {~Orpah =Ruth}", " ruth ", true},
      {"Q {~Orpah =Ruth}", "b.", true},
      {"Q {=Noah\xE2\x80\x99s ark}", "noah's ark", true},
      {"Q {T}", " Yes ", true},
  };
  for (const JudgingCase& c : cases) {
    const std::string_view file = c.file;
    const bool csv = file.ends_with(".csv");
    const QuestionFileReading reading =
        csv ? readCsvQuestions(file.substr(0, file.size() - 4)) : readGiftQuestions(file);
    ASSERT_EQ(reading.list.questions.size(), 1u) << c.file;
    EXPECT_EQ(isRightAnswer(reading.list, reading.list.questions.front(), c.typed, true), c.right)
        << c.file << " typed '" << c.typed << "'";
  }
}

TEST(LetterCase, CapitalsOfTheCommonAlphabetsBecomeSmall) {
  EXPECT_EQ(withSmallLetters("ABC xyz 123 \xC3\x80\xC3\x9E\xC3\x97"),
            "abc xyz 123 \xC3\xA0\xC3\xBE\xC3\x97");  // À Þ ×: the sign stays
  EXPECT_EQ(withSmallLetters("\xC4\x80\xC4\xB9\xC5\xB8\xC5\xBD"),
            "\xC4\x81\xC4\xBA\xC3\xBF\xC5\xBE");  // Ā Ĺ Ÿ Ž
  EXPECT_EQ(withSmallLetters("\xCE\x86\xCE\xA9\xCF\x82"), "\xCE\xAC\xCF\x89\xCF\x83");  // Ά Ω ς
  EXPECT_EQ(withSmallLetters("\xD0\x81\xD0\xAF"), "\xD1\x91\xD1\x8F");                  // Ё Я
  EXPECT_EQ(withSmallLetters("\xD7\x90\xD7\x91"), "\xD7\x90\xD7\x91");  // Hebrew has no case
  EXPECT_EQ(withSmallLetters("A\xFF"), "a\xFF");                        // broken UTF-8 kept
}

TEST(QuestionWrap, BreaksBetweenWordsWithinTheWidth) {
  using Rows = std::vector<std::string_view>;
  EXPECT_EQ(wrappedRows("short", 10), (Rows{"short"}));
  EXPECT_EQ(wrappedRows("", 10), (Rows{""}));
  EXPECT_EQ(wrappedRows("aaaa bbbb cccc", 10), (Rows{"aaaa bbbb", "cccc"}));
  EXPECT_EQ(wrappedRows("aaaa bbbbb cccc", 10), (Rows{"aaaa bbbbb", "cccc"}));  // exactly 10
  EXPECT_EQ(wrappedRows("aaaaaaaaaaaaa bb", 10), (Rows{"aaaaaaaaaa", "aaa bb"}));
  EXPECT_EQ(wrappedRows("one\ntwo three", 10), (Rows{"one", "two three"}));
  EXPECT_EQ(wrappedRows("a\n\nb", 10), (Rows{"a", "", "b"}));
  // Characters, not bytes: ten letters of two bytes each fit.
  EXPECT_EQ(
      wrappedRows("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x",
                  10),
      (Rows{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x"}));
}

}  // namespace
