/*
 * Checks that Moodle XML is read into the right questions, notes and errors, and that it is
 * recognised by its text. The helpers quiz, question and answer build a document from strings,
 * readMoodleXmlQuestions reads it, and describe turns the reading into lines to compare. Those
 * lines begin with line numbers, so the line breaks the helpers write are part of what is tested:
 * changing one shifts the expected numbers. The first test also passes its questions to
 * judgeAnswer, to show that the marks and feedback survive up to the verdict.
 */
#include "questions/xml_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "questions/answer_judging.h"
#include "tests/questions/reading_text.h"

namespace {

using Lines = std::vector<std::string>;

std::string quiz(const std::string& questions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + questions + "</quiz>\n";
}

// One question of a type, its text in HTML, with what the rest of it holds.
std::string question(const std::string& type, const std::string& text, const std::string& rest) {
  return "<question type=\"" + type + "\">\n<name><text>n</text></name>\n" +
         "<questiontext format=\"html\"><text><![CDATA[<p>" + text +
         "</p>]]></text></questiontext>\n" + rest + "</question>\n";
}

std::string answer(const std::string& fraction, const std::string& text,
                   const std::string& feedback = "", const std::string& more = "") {
  // Unlike the question's text, the answer's is placed straight into the XML, so markup in it has
  // to be escaped, as in "&lt;p&gt;". The last parameter goes between text and feedback and
  // carries a numerical answer's tolerance.
  return "<answer fraction=\"" + fraction + "\" format=\"html\"><text>" + text + "</text>" + more +
         "<feedback format=\"html\"><text>" + feedback + "</text></feedback></answer>\n";
}

TEST(MoodleXmlReader, ReadsEachTypeTheGameAsks) {
  const std::string text = quiz(
      "<question type=\"category\"><category><text>$course$/top/Ruth</text></category>"
      "</question>\n" +
      question("shortanswer", "Who was <b>Ruth</b>&apos;s mother-in-law?",
               "<generalfeedback format=\"html\"><text>&lt;p&gt;Ruth 1:4&lt;/p&gt;</text>"
               "</generalfeedback>\n<usecase>0</usecase>\n" +
                   answer("100", "Naomi", "Yes.") + answer("50", "Noomi*") +
                   answer("0", "Orpah", "No, she went back.")) +
      question("multichoice", "Whom did Ruth marry?",
               "<single>true</single>\n" + answer("100", "&lt;p&gt;Boaz&lt;/p&gt;") +
                   answer("0", "Obed", "His son.") +
                   "<incorrectfeedback format=\"html\"><text>Ruth 4:13</text>"
                   "</incorrectfeedback>\n") +
      question("multichoice", "Which were Naomi's sons?",
               "<single>false</single>\n" + answer("50", "Mahlon") + answer("50", "Chilion") +
                   answer("-100", "Obed")) +
      question("truefalse", "Ruth was a Moabitess.",
               answer("100", "true", "Right.") + answer("0", "false", "Ruth 1:4 says so.")) +
      question("numerical", "How many days did it rain?",
               "<generalfeedback format=\"html\"><text>Noah waited.</text></generalfeedback>\n" +
                   answer("100", "40", "Genesis 7:12", "<tolerance>0</tolerance>") +
                   answer("50", "41", "", "<tolerance>1</tolerance>") +
                   answer("0", "*", "Look again at Genesis 7.")));
  const QuestionFileReading reading = readMoodleXmlQuestions(text);
  // A general feedback that is a Bible reference, "Ruth 1:4", becomes the reference, while "Noah
  // waited." stays feedback. A tolerance widens a number both ways: 41 with 1 gives 40..42. The
  // numerical "*" is not listed as a range.
  EXPECT_EQ(describe(reading),
            (Lines{"4 Who was Ruth's mother-in-law | Naomi | Ruth 1:4 | any case: Naomi#Yes. "
                   "Noomi*(50%) Orpah(0%)#No, she went back.",
                   "13 Whom did Ruth marry | a) Boaz |  | choice: Boaz Obed(0%)#His son.",
                   "21 Which were Naomi's sons | a) Mahlon, b) Chilion |  | choices: "
                   "Mahlon(50%) Chilion(50%) Obed(-100%)",
                   "29 Ruth was a Moabitess. (y/n) | y |  | y/n",
                   "35 How many days did it rain | 40 |  | number: 40..40#Genesis 7:12 "
                   "40..42(50%) | feedback: Noah waited."}));
  // The file names one category but the list has two entries, with the file's own at index 1.
  ASSERT_EQ(reading.list.categories.size(), 2u);
  EXPECT_EQ(reading.list.categories[1], "$course$/top/Ruth");
  const QuestionList& list = reading.list;
  // Joins weight and feedback with a space, so "50 " means half marks and no feedback.
  const auto verdict = [&](std::size_t q, const char* typed) {
    const Verdict v = judgeAnswer(list, list.questions[q], typed);
    return std::to_string(v.weight) + " " + v.feedback;
  };
  // The "*" in "Noomi*" stands for any further letters, and case is ignored, so this earns that
  // answer's 50.
  EXPECT_EQ(verdict(0, "noomi s"), "50 ");
  EXPECT_EQ(verdict(0, "orpah"), "0 No, she went back.");
  EXPECT_EQ(verdict(1, "Boaz"), "100 ");
  // There are just two choices, so "c" picks none of them and gets the question's general feedback
  // for wrong answers.
  EXPECT_EQ(verdict(1, "c"), "0 Ruth 4:13");
  // The letters may come in any order, and their weights add up: 50 for Chilion and 50 for Mahlon.
  EXPECT_EQ(verdict(2, "ba"), "100 ");
  EXPECT_EQ(verdict(2, "a"), "50 ");
  EXPECT_EQ(verdict(3, "n"), "0 Ruth 1:4 says so.");
  // 40 lies in both 40..40 and 40..42, and must earn the full marks of the exact answer.
  EXPECT_EQ(verdict(4, "40"), "100 Genesis 7:12");
  // 39 lies outside both ranges, so the feedback of the "*" answer is given.
  EXPECT_EQ(verdict(4, "39"), "0 Look again at Genesis 7.");
}

TEST(MoodleXmlReader, LeavesOutWhatTheTerminalCannotAskByKind) {
  const std::string text =
      quiz(question("essay", "Write about Ruth.", "") + question("description", "Chapter 2", "") +
           question("matching", "Match", "") + question("ddwtos", "Drag", "") +
           question("shortanswer", "Who is this? <img src=\"@@PLUGINFILE@@/ruth.png\">",
                    answer("100", "Ruth")) +
           "<question type=\"shortanswer\"><questiontext format=\"html\"><text>Who?</text>"
           "<file name=\"ruth.png\" encoding=\"base64\">AAAA</file></questiontext>" +
           answer("100", "Ruth") + "</question>\n");
  EXPECT_EQ(
      describe(readMoodleXmlQuestions(text)),
      (Lines{"3 left out: an essay question, which has no answer to judge",
             "7 left out: a description, which asks nothing", "11 left out: a matching question",
             "15 left out: a question of the type \"ddwtos\", which the game cannot ask",
             "19 left out: a question with <img>, which the terminal cannot show",
             "24 left out: a question with an image, which the terminal cannot show"}));
}

TEST(MoodleXmlReader, RefusesWhatIsNoQuizByLine) {
  // An unreadable number is reported on its answer's line, 6, but a missing text on the line where
  // the question starts, 3. A lone "?" counts as missing, since the closing question mark is taken
  // off the text.
  const struct {
    const char* what;
    std::string text;
    Lines read;
  } cases[] = {
      {"not well-formed",
       "<quiz>\n<question type=\"truefalse\">\n</quiz>\n",
       {"3 error: not well-formed XML: Opening and ending tag mismatch: question line 2 and quiz",
        "4 error: not well-formed XML: Premature end of data in tag quiz line 1"}},
      {"another document",
       "<?xml version=\"1.0\"?>\n<lesson/>\n",
       {"2 error: XML whose first element is \"<lesson>\", not a Moodle XML <quiz>; export the "
        "questions as Moodle XML, GIFT, Aiken or CSV"}},
      {"a number that is none",
       quiz(question("numerical", "Q", answer("100", "forty", "", "<tolerance>0</tolerance>"))),
       {"6 error: a number that cannot be read: \"forty\""}},
      {"an empty question",
       quiz(question("shortanswer", "", answer("100", "x"))),
       {"3 error: a question without its text"}},
      {"a question of nothing but its question mark",
       quiz(question("numerical", "?", answer("100", "1"))),
       {"3 error: a question without its text"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(readMoodleXmlQuestions(c.text)), c.read) << c.what;
  }
}

// A teacher's file must not make the game read another file or the network, nor grow without
// end: entities are never expanded and no DTD is loaded.
TEST(MoodleXmlReader, ReadsNothingButTheFile) {
  const std::string secret = ::testing::TempDir() + "talverin_xml_secret.txt";
  std::FILE* file = std::fopen(secret.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("SECRET", file);
  std::fclose(file);
  // The entity x points to the file just written, and b stands for ten times a, which would be 100
  // letters if expanded. The answer uses both.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY x SYSTEM \"file://" + secret +
      "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n" +
      "<quiz>\n" + question("shortanswer", "Q", answer("100", "R&x;&b;")) + "</quiz>\n";
  const QuestionFileReading reading = readMoodleXmlQuestions(text);
  // Whether the reading ends in a question or an error is left open; neither text may turn up in
  // either. Four letters are enough to look for, as a single expanded a would bring ten.
  for (const std::string& line : describe(reading)) {
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    EXPECT_EQ(line.find("aaaa"), std::string::npos) << line;
  }
  std::remove(secret.c_str());
}

TEST(MoodleXmlReader, IsKnownByItsText) {
  EXPECT_TRUE(looksLikeMoodleXml("<?xml version=\"1.0\"?>\n<quiz>\n</quiz>"));
  // The start of the text decides: a byte order mark and a comment are passed over, and <quiz>
  // need not be closed.
  EXPECT_TRUE(looksLikeMoodleXml("\xEF\xBB\xBF<!-- export -->\n<quiz>"));
  // The element's whole name has to match, not just its first letters.
  EXPECT_FALSE(looksLikeMoodleXml("<quizzes>"));
  // Other text before the tag rules XML out, so a GIFT question that mentions <quiz> is not
  // mistaken for it.
  EXPECT_FALSE(looksLikeMoodleXml("Q <quiz> {=a}"));
  EXPECT_FALSE(looksLikeMoodleXml("<?xml version=\"1.0\"?><html>"));
}

}  // namespace
