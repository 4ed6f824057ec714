/*
 * Runs texts in the GIFT format through the question reader and compares the described questions
 * and notes with literal lines. The tables cover what is read, what is left out as a kind the game
 * cannot ask, and what is an error. Later tests go past the description: they judge answers
 * against the list that was read, search the printed listing for feedback, and run the check for
 * characters that no key types, which works on a finished reading.
 */
#include "questions/gift_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "questions/answer_judging.h"
#include "questions/question_file.h"
#include "tests/questions/reading_text.h"

namespace {

using Lines = std::vector<std::string>;

// One row of a table test: its name for the failure message, the GIFT text, and the description
// expected of it, with the questions before the notes.
struct GiftCase {
  const char* what;
  std::string text;
  Lines read;
};

// A question runs until a blank line, and its number is the line where its own text or title
// starts, after comments and categories: in the third case 4 and 7. A block in mid-sentence
// becomes a gap of five underscores, while one at the end simply disappears.
TEST(GiftBankReader, ReadsTheQuestionsThatAskForATypedAnswer) {
  // In the expected lines "#" joins an answer to its own feedback and a percentage follows an
  // answer of partial weight. A weight of 100 reads like a plain right answer, and the answers of
  // weight 0 and 1e300 do not appear among the accepted ones. Numbers are turned into ranges: 10:1
  // is 9..11, 7:0.5 is 6.5..7.5, and an exact 2 is 2..2. Feedback after #### becomes the reference
  // if it is a passage such as "Ruth 1:4"; "see #1 and 2" stays feedback.
  const GiftCase cases[] = {
      {"short answer, letter case ignored, the general feedback as reference",
       "Who was Ruth's mother-in-law {=Naomi =Noomi ####Ruth 1:4}\n",
       {"1 Who was Ruth's mother-in-law | Naomi | Ruth 1:4 | any case: Naomi Noomi"}},
      {"an answer without '=', feedback and weights",
       "Q1 {Moab}\n\nQ2 {=Boaz#right =%100%boaz =%50%Obed =%0%Elimelech =%1e300%Ruth}\n",
       {"1 Q1 | Moab |  | any case: Moab", "3 Q2 | Boaz |  | any case: Boaz#right boaz Obed(50%)"}},
      {"comments, categories, titles and format tags",
       "// Ruth, chapter 1\n$CATEGORY: ruth/one\n\n::Q1:: [plain] Where was Naomi from "
       "{=Bethlehem}\n\n// between\n::Q2::[markdown]*Who* went with her {=Ruth}\n",
       {"4 Where was Naomi from | Bethlehem |  | any case: Bethlehem",
        "7 Who went with her | Ruth |  | any case: Ruth"}},
      {"answer blocks over several lines, text after the block",
       "Ruth gleaned\nin the field of {\n  =Boaz\n  =boaz # the same\n} the kinsman.\n",
       {"1 Ruth gleaned in the field of _____ the kinsman. | Boaz |  | any case: Boaz "
        "boaz#the same"}},
      {"a block right before punctuation",
       "Naomi came back from {=Moab}.\n",
       {"1 Naomi came back from _____. | Moab |  | any case: Moab"}},
      {"numerical: exact, tolerance, range, several answers",
       "Sons {#2}\n\nYears {#10:1 ####Ruth 1:4}\n\nRange {#1..5}\n\nAny {#=3 =%50%4 =7:0.5}\n",
       {"1 Sons | 2 |  | number: 2..2", "3 Years | 10 (give or take 1) | Ruth 1:4 | number: 9..11",
        "5 Range | any number from 1 to 5 |  | number: 1..5",
        "7 Any | 3 |  | number: 3..3 4..4(50%) 6.5..7.5"}},
      {"true and false, asked with (y/n)",
       "Was Ruth a Moabite? {T}\n\nOrpah went on {FALSE#she turned back ####Ruth 1:14}\n\nQ {TRUE}"
       "\n\nQ {F}\n",
       {"1 Was Ruth a Moabite (y/n) | y |  | y/n", "3 Orpah went on (y/n) | n | Ruth 1:14 | y/n",
        "5 Q (y/n) | y |  | y/n", "7 Q (y/n) | n |  | y/n"}},
      {"escapes, and \\n as a line break in the text",
       "What is 2\\=2\\: \\{yes\\}\\nor \\~no\\~ \\\\ {=a\\#b ####see \\#1\\nand 2}\n",
       {"1 What is 2=2: {yes}\nor ~no~ \\ | a#b |  | any case: a#b | feedback: see #1 and 2"}},
      {"CR LF lines, a byte-order mark, UTF-8",
       "\xEF\xBB\xBFQui \xC3\xA9tait le fr\xC3\xA8re de Jacob\r\n{=\xC3\x89sa\xC3\xBC}\r\n",
       {"1 Qui \xC3\xA9tait le fr\xC3\xA8re de Jacob | \xC3\x89sa\xC3\xBC |  | any case: "
        "\xC3\x89sa\xC3\xBC"}},
      {"markup is text in plain and markdown",
       "[plain] Is <b> a tag {T}\n",
       {"1 Is <b> a tag (y/n) | y |  | y/n"}},
  };
  for (const GiftCase& c : cases) EXPECT_EQ(describe(readGiftQuestions(c.text)), c.read) << c.what;
}

// Being left out is no error: the file still gives its other questions, and the notes name the
// reason. Choices do not have to be left out; they are when none is right or when there are more
// than the ten letters a to j.
TEST(GiftBankReader, LeavesOutTheOtherKindsByLine) {
  const std::string text =
      "Pick several {~%50%Orpah ~%50%Ruth ~%-100%Naomi}\n\n"
      "Match {=Ruth -> Moab =Naomi -> Bethlehem}\n\n"
      "Write about Ruth {}\n\n"
      "Ruth is a book of four chapters.\n\n"
      "::pic::[html]<p>Who is this? <img src=\"@@PLUGINFILE@@/ruth.png\"></p> {=x}\n\n"
      "Too many {=a ~b ~c ~d ~e ~f ~g ~h ~i ~j ~k}\n\n"
      "No right one {~a ~b}\n\n"
      "Kept {=k}\n\n"
      "A table [html]<table><tr><td>1</td></tr></table> {=x}\n\n"
      "Two right {=a =b ~c}\n";
  // "Pick several" has no choice worth everything, so it wants several and shows both that earn
  // something. "Two right" has two full answers, so either will do and the first is the one shown.
  // The notes come after all the questions, not between them.
  EXPECT_EQ(describe(readGiftQuestions(text)),
            (Lines{"1 Pick several | a) Orpah, b) Ruth |  | choices: Orpah(50%) Ruth(50%) "
                   "Naomi(-100%)",
                   "15 Kept | k |  | any case: k", "19 Two right | a) a |  | choice: a b c(0%)",
                   "3 left out: a matching question",
                   "5 left out: an essay question, which has no answer to judge",
                   "7 left out: a description, which asks nothing",
                   "9 left out: a question with <img>, which the terminal cannot show",
                   "11 left out: a multiple-choice question with more than 10 choices, more "
                   "than the letters a to j",
                   "13 left out: a multiple-choice question with no right choice",
                   "17 left out: a question with <table>, which the terminal cannot show"}));
}

// A blank line ends a question even inside an open brace, so the unclosed Q1 does not swallow Q2,
// which is still read.
TEST(GiftBankReader, NotesEveryBrokenQuestionByItsLine) {
  const GiftCase cases[] = {
      {"an unclosed brace",
       "Q1 {=a\n\nQ2 {=b}\n",
       {"3 Q2 | b |  | any case: b", "1 error: an answer block whose brace is never closed"}},
      {"a closing brace alone",
       "Q1 =a}\n",
       {"1 error: a closing brace without its opening one; "
        "write it as \\}"}},
      {"a brace inside a block",
       "Q1\n{=a {b}\n",
       {"2 error: a brace inside an answer block; write it as \\{"}},
      {"two blocks", "Q1 {=a} and {=b}\n", {"1 error: a second answer block; a question has one"}},
      {"a title not closed", "::Q1 Who {=a}\n", {"1 error: a title without its closing ::"}},
      {"no text", "::T:: {=a}\n", {"1 error: a question without its text"}},
      {"an empty answer", "Q {=a =}\n", {"1 error: an answer that is empty"}},
      {"numbers that cannot be read",
       "Q {#two}\n\nQ {#1..x}\n\nQ {#5..1}\n",
       {"1 error: a number that cannot be read: \"two\"",
        "3 error: a number that cannot be read: \"x\"",
        "5 error: a range whose first number is above its second"}},
      {"answers that can never be typed",
       "Q {=Naomi, Ruth}\n\nQ {=a\\nb}\n",
       {"1 Q | Naomi, Ruth |  | any case: Naomi, Ruth",
        "3 error: the answer \"a\\nb\" can never be typed: it has a character that no key types "
        "(U+000A)"}},
      {"control characters",
       "Q \x1b]0;x\x07 {=a}\n",
       {"1 Q \x1b]0;x\x07 | a |  | any case: a", "1 error: a control character (U+001B)"}},
  };
  for (const GiftCase& c : cases) EXPECT_EQ(describe(readGiftQuestions(c.text)), c.read) << c.what;
}

// The details as the platform that exports GIFT means them.
TEST(GiftBankReader, ReadsFeedbackAsThePlatformMeansIt) {
  // Feedback of one answer stays feedback even when it reads like a passage, as "Genesis 7:12"
  // does. After ####, a text that opens with a passage is the reference as a whole, with the words
  // that follow it; the one on Jonah opens with a sentence and stays feedback.
  const QuestionFileReading reading = readGiftQuestions(
      "Rain {#=40:0#Genesis 7:12 ~# Look again at Genesis 7.}\n\n"
      "Who ran from Nineveh? {=Jonah ####Jonah ran away from God, to Tarshish.}\n\n"
      "Sheep {T ####Deut. 14:4 -- with true hooves}\n\n"
      "Who went up? {=Elijah ####2 Kings 2:11}\n");
  EXPECT_EQ(describe(reading),
            (Lines{"1 Rain | 40 |  | number: 40..40#Genesis 7:12",
                   "3 Who ran from Nineveh | Jonah |  | any case: Jonah | feedback: Jonah ran "
                   "away from God, to Tarshish.",
                   "5 Sheep (y/n) | y | Deut. 14:4 -- with true hooves | y/n",
                   "7 Who went up | Elijah | 2 Kings 2:11 | any case: Elijah"}));
  const QuestionList& list = reading.list;
  // The tolerance of 0 makes the range 40..40, so 40 is right and gets the feedback of that
  // answer.
  EXPECT_EQ(judgeAnswer(list, list.questions[0], "40").feedback, "Genesis 7:12");
  // The part after "~#" has no number and serves whatever else is typed. The description above
  // does not show it, so it is tested by judging 41.
  EXPECT_EQ(judgeAnswer(list, list.questions[0], "41").feedback, "Look again at Genesis 7.");
  const std::string listing = questionListing("r.gift", reading);
  // Both lines are searched for as one string, so they must follow each other directly in this
  // order.
  EXPECT_NE(listing.find("  right number's feedback: Genesis 7:12\n"
                         "  any other answer's feedback: Look again at Genesis 7.\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  feedback: Jonah ran away from God, to Tarshish.\n"), std::string::npos);
}

TEST(GiftBankReader, TellsAForgottenBlankLineAsSuch) {
  EXPECT_EQ(describe(readGiftQuestions("// two\nQ1 {=a}\n::Q2:: Next {=b}\n")),
            (Lines{"3 error: a question right after the one above it, with no blank line between "
                   "them; add an empty line before line 3"}));
  // With both blocks on the same line a missing blank line cannot be the cause, so the general
  // message remains.
  EXPECT_EQ(describe(readGiftQuestions("Q1 {=a} and {=b}\n")),
            (Lines{"1 error: a second answer block; a question has one"}));
}

TEST(GiftBankReader, CheckWarnsOfAnswersNoKeyTypes) {
  // Not const, because the check below works on the reading itself. The literals are split after
  // \x94 since a b right behind it would be taken as one more hex digit.
  QuestionFileReading reading = readQuestionText(QuestionFormat::Gift,
                                                 "Q {=Noah\xE2\x80\x99s ark}\n\nR {=a\xE2\x80\x94"
                                                 "b}\n\nS {=plain}\n");
  // Has to run before the description is made, which is to include its findings.
  findUnshowableCharacters(reading, true);
  EXPECT_EQ(describe(reading),
            (Lines{"1 Q | Noah\xE2\x80\x99s ark |  | any case: Noah\xE2\x80\x99s ark",
                   "3 R | a\xE2\x80\x94"
                   "b |  | any case: a\xE2\x80\x94"
                   "b",
                   "5 S | plain |  | any case: plain",
                   "1 warning: the answer \"Noah\xE2\x80\x99s ark\" holds U+2019, which no key "
                   "types; the game takes a typed ' for it, but write the one a keyboard types",
                   "3 warning: the answer \"a\xE2\x80\x94"
                   "b\" holds U+2014, which no key types; "
                   "no player can type this answer as it is written"}));
}

}  // namespace
