#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "quiz/question_bank.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/piped_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// One question of an example file as the game asks it, answered one way.
struct ExampleQuestion {
  std::string prompt;                // the row the marker ends
  std::string typed;                 // what the player types
  bool right;                        // how the game judges it
  std::vector<std::string> verdict;  // rows that follow the answer, in order
};

// Plays a whole example file: the count prompt states its number, every question is asked once
// in the order the game's draw gives, and each answer gets its verdict rows; once the terminal
// is back, the note on the questions left out, if any.
// With `asking` above 0, the game asks that many (--count, silent: sound is not the point here)
// of a file whose questions are `questions`, in record order; those it never draws may be left
// with no prompt.
void playExample(const std::string& file, const std::vector<ExampleQuestion>& questions,
                 const std::string& leftOutNote, int asking = 0,
                 const std::vector<std::string>& rows = {}) {
  // Through a link of a short name, so that the note after the game fits one row.
  char folder[] = "/tmp/tqe-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/q" + file.substr(file.rfind('.'));
  ASSERT_EQ(symlink((std::string(TALVERIN_EXAMPLES_DIR) + "/" + file).c_str(), path.c_str()), 0);
  struct Cleanup {
    std::string link, folder;
    ~Cleanup() {
      unlink(link.c_str());
      rmdir(folder.c_str());
    }
  } cleanup{path, folder};
  const int total = static_cast<int>(questions.size());
  const int count = asking > 0 ? asking : total;
  SessionOptions options = gameOptions();
  // Only the words are read: no sound device, and the end does not wait for the closing tune.
  options.command = {TALVERIN_PATH, "--silent", "--bank", path};
  if (asking > 0) {
    options.command = {TALVERIN_PATH,          "--silent", "--count",
                       std::to_string(asking), "--bank",   path};
  }
  VtSession game(options);
  if (asking == 0) {
    ASSERT_TRUE(game.waitForText("There are  " + std::to_string(count) +
                                     "  questions available. How many do you want to be asked? ",
                                 15s))
        << game.dump();
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type(std::to_string(count) + "\r");
  }
  for (const std::string& row : rows) ASSERT_TRUE(game.waitForText(row, 15s)) << game.dump();
  RandomSource random{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks marks;
  clearMarks(marks, total);
  int right = 0;
  for (int q = 1; q <= count; ++q) {
    const int record = drawQuestion(random, marks);
    const ExampleQuestion& asked = questions[static_cast<std::size_t>(record - 1)];
    ASSERT_FALSE(asked.prompt.empty()) << "record " << record << " drawn";
    SCOPED_TRACE(asked.prompt);
    ASSERT_TRUE(game.waitForText("Question # " + std::to_string(q) + " ")) << game.dump();
    ASSERT_TRUE(game.waitForText(asked.prompt)) << game.dump();
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type(asked.typed + "\r");
    ASSERT_TRUE(game.waitForText(asked.prompt + asked.typed)) << game.dump();
    for (const std::string& row : asked.verdict) {
      ASSERT_TRUE(game.waitForText(row)) << game.dump();
    }
    if (asked.right) {
      ++right;
      if (q < count) nextRandom(random);  // the reward tune's choice
    }
  }
  ASSERT_TRUE(game.waitForText("You answered  " + std::to_string(right) +
                               " questions correctly, out of  " + std::to_string(count) +
                               "  asked."))
      << game.dump();
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("n\r");
  EXPECT_EQ(game.waitForExit(), exitedWith(0));
  if (!leftOutNote.empty()) {
    EXPECT_TRUE(game.screen().contains(leftOutNote)) << game.dump();
  }
}

// A quiz as Moodle exports it, saved as the .txt its download is: HTML text, multiple choice,
// categories, feedback, partial credit, true or false, a number; the picture question and the
// essay are left out.
TEST(ExampleFiles, AMoodleExportPlays) {
  playExample(
      "ruth-moodle.txt",
      {{"Your choice, a to d? ",
        "A",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 1:4", "Yes: Ruth came back with her from Moab."}},
       {"Who said \"whither thou goest, I will go\"? ",
        "ruth the moabitess",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 1:16", "(half right, 50%)",
         "Her name alone is enough."}},
       {"How many sons did Naomi have? ",
        "2",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 1:2", "Mahlon and Chilion."}},
       {"Orpah went back to her people and to her gods. (y/n)? ",
        "false",
        false,
        {"Sorry! This answer is not correct.", "The correct answer is y. Look up Ruth 1:14-15",
         "She did go back: Ruth 1:15."}},
       {"In whose field did Ruth glean? ",
        "BOAZ",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 2:3"}},
       {"Your choice, a to c? ",
        "b",
        false,
        {"Sorry! This answer is not correct.",
         "The correct answer is a) about one ephah. Look up Ruth 2:17"}}},
      "2 questions were left out");
}

// Aiken as a teacher types it, named .txt: choices "A." and "B)", answered by the letter with its
// ")" or by the choice's own text; the file's own title and rules, no built-in words.
TEST(ExampleFiles, AnAikenFilePlays) {
  std::vector<ExampleQuestion> questions(25);
  questions[10] = {"Your choice, a to d? ", "Boaz", true, {"CORRECT ANSWER! Excellent."}};
  questions[12] = {"Your choice, a to d? ",
                   "c)",
                   false,
                   {"Sorry! This answer is not correct.", "The correct answer is a) ephah."}};
  questions[19] = {"Your choice, a to d? ", "D)", true, {"CORRECT ANSWER! Excellent."}};
  playExample("ruth-aiken.txt", questions, "", 3,
              {"This game asks the 25 questions of q.",
               "1. For a multiple choice, type the letter of your choice, or its text."});
}

// Moodle XML as the platform exports it, under one of its categories: a short answer, multiple
// choice, true or false; the reference where the general feedback cites one.
TEST(ExampleFiles, AMoodleXmlExportPlays) {
  std::vector<ExampleQuestion> questions(25);
  questions[10] = {"In whose part of the field did Ruth happen to glean? ",
                   "boaz",
                   true,
                   {"CORRECT ANSWER! Excellent. It's in Ruth 2:3"}};
  questions[12] = {
      "About what measure of barley did Ruth glean on her first day? ",
      "an omer",
      false,
      {"Sorry! This answer is not correct.", "The correct answer is ephah. Look up Ruth 2:17"}};
  questions[19] = {"What was the name of the son of Boaz and Ruth? ",
                   "OBED",
                   true,
                   {"CORRECT ANSWER! Excellent. It's in Ruth 4:17"}};
  playExample("ruth-moodle.xml", questions, "", 3,
              {"This game asks the 25 questions of q.",
               "1. Type each answer as the file spells it; capitals do not count."});
}

// A spreadsheet saved in most of Europe: semicolons, a header row, CR LF, a stray space after an
// answer, an answer with commas in it, a letter beyond ASCII.
TEST(ExampleFiles, ASemicolonSpreadsheetPlays) {
  playExample(
      "ruth-semicolons.csv",
      {{"Who was Ruth's mother-in-law? ",
        "Naomi",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 1:4"}},
       {"Who were the three in the fiery furnace? ",
        "Shadrach, Meshach and Abednego",
        true,
        {"CORRECT ANSWER! Excellent. It's in Daniel 3:23"}},
       {"In whose field did Ruth glean? ",
        "Boaz",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 2:3"}},
       {"Who said \"whither thou goest; I will go\"? ",
        "ruth",
        false,
        {"Sorry! This answer is not correct.", "The correct answer is Ruth. Look up Ruth 1:16"}},
       {"How many sons did Naomi have? ",
        "two",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 1:1"}},
       {"Qui \xC3\xA9tait le p\xC3\xA8re d'Obed? ",
        "Boaz",
        true,
        {"CORRECT ANSWER! Excellent. It's in Ruth 4:21"}}},
      "");
}

// Excel's "CSV" on Windows: Windows-1252 (curly quotes, a dash, accents), CR LF, a header padded
// with an empty cell, further answers after the reference. After the game, the encoding it was
// read in and how to save it as UTF-8.
TEST(ExampleFiles, AWindows1252SpreadsheetPlays) {
  playExample("ruth-windows-1252.csv",
              {{"Who was Ruth\xE2\x80\x99s mother-in-law? ",
                "Naomi",
                true,
                {"CORRECT ANSWER! Excellent. It's in Ruth 1:4"}},
               {"How many sons did Naomi have (number)? ",
                "two",
                true,
                {"CORRECT ANSWER! Excellent. It's in Ruth 1:1"}},
               {"Who said \xE2\x80\x9Cwhither thou goest, I will go\xE2\x80\x9D? ",
                "Ruth",
                true,
                {"CORRECT ANSWER! Excellent. It's in Ruth 1:16"}},
               {"In whose field did Ruth glean? ",
                "Boaz",
                true,
                {"CORRECT ANSWER! Excellent. It's in Ruth 2:3"}},
               {"Qui \xC3\xA9tait le p\xC3\xA8re d\xE2\x80\x99Obed? ",
                "Obed",
                false,
                {"Sorry! This answer is not correct.",
                 "The correct answer is Boaz. Look up Ruth 4:21\xE2\x80\x93"
                 "22"}},
               {"How much barley did Ruth beat out (two words)? ",
                "ephah",
                true,
                {"CORRECT ANSWER! Excellent. It's in Ruth 2:17"}}},
              "q.csv: read as Windows-1252, as it is not UTF-8;", 3);
}

// A flashcard program's export: its lines saying tabs, HTML and the tags column, then a term
// and its definition a row. The definition is asked, as plain text, and the term wanted; the
// tags are no reference.
TEST(ExampleFiles, AFlashcardExportPlays) {
  playExample("ruth-flashcards.txt",
              {{"Ruth\xE2\x80\x99s mother-in-law, who went back to Bethlehem from Moab? ",
                "Naomi",
                true,
                {"CORRECT ANSWER! Excellent.   "}},
               {"The kinsman of Elimelech in whose field Ruth gleaned? ",
                "Boaz",
                true,
                {"CORRECT ANSWER! Excellent.   "}},
               {"The town in Judah that Elimelech left to sojourn in Moab? ",
                "Bethlehem",
                true,
                {"CORRECT ANSWER! Excellent.   "}},
               {"The name Naomi asked to be called, for \"bitter\"? ",
                "Naomi",
                false,
                {"Sorry! This answer is not correct.", "The correct answer is Mara"}},
               {"the father of Jesse and grandfather of David? ",
                "Obed",
                true,
                {"CORRECT ANSWER! Excellent.   "}},
               {"went back to her people? ", "Orpah", true, {"CORRECT ANSWER! Excellent.   "}}},
              "", 3);
}

// --check and --list of the examples: plain output, before any terminal is touched.
TEST(ExampleFiles, CheckAndListSayWhatTheExamplesHold) {
  const std::string moodle = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth-moodle.txt";
  const PipedRun check = runPiped({TALVERIN_PATH, "--check", moodle}, defaultEnvironment());
  EXPECT_EQ(check.status, exitedWith(0));
  EXPECT_EQ(check.err, "");
  for (const std::string line :
       {": 6 questions\n", ": category \"$course$/top/Default for Ruth/Chapter 2\": 2 questions\n",
        ": 1 answer gives partial credit, taken as right\n",
        ":55: left out: a question with <img>, which the terminal cannot show\n"}) {
    EXPECT_NE(check.out.find(moodle + line), std::string::npos) << check.out;
  }
  const PipedRun chapter =
      runPiped({TALVERIN_PATH, "--category", "chapter 2", "--list", moodle}, defaultEnvironment());
  EXPECT_EQ(chapter.status, exitedWith(0));
  EXPECT_EQ(chapter.out.substr(0, chapter.out.find("\n\n")),
            moodle +
                ":39: In whose field did Ruth glean?\n"
                "  category: $course$/top/Default for Ruth/Chapter 2\n"
                "  answer: \"Boaz\", in any letter case\n"
                "  reference: Ruth 2:3");
  // A header of three names: the columns after the reference are further answers all the same.
  const std::string ruth = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.csv";
  const PipedRun ruthList = runPiped({TALVERIN_PATH, "--list", ruth}, defaultEnvironment());
  EXPECT_NE(ruthList.out.find("have (number)?\n  answers: \"2\", \"two\", exactly\n"),
            std::string::npos)
      << ruthList.out;
  const std::string csv = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth-semicolons.csv";
  const PipedRun csvCheck = runPiped({TALVERIN_PATH, "--check", csv}, defaultEnvironment());
  EXPECT_EQ(csvCheck.out,
            csv + ": 6 questions\n" + csv + ": CSV, fields separated by semicolons\n" + csv +
                ": its first row is a header, and names the columns\n" + csv +
                ": columns read: 1 question, 2 answer, 3 reference, 4 on further answers\n" + csv +
                ":4: warning: the spaces around the answer \"Boaz \" are left out\n");
  // A report that cannot be written is a failure, and says so: a full disk, a closed output.
  for (const char* redirection : {">/dev/full", ">&-"}) {
    const PipedRun lost =
        runPiped({"/bin/sh", "-c", std::string("exec \"$0\" --check \"$1\" ") + redirection,
                  TALVERIN_PATH, csv},
                 defaultEnvironment());
    EXPECT_EQ(lost.status, exitedWith(1)) << redirection;
    EXPECT_NE(lost.err.find("talverin: could not write to standard output: "), std::string::npos)
        << redirection << ": " << lost.err;
  }
}

}  // namespace
}  // namespace e2e
