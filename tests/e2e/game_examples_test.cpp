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
void playExample(const std::string& file, const std::vector<ExampleQuestion>& questions,
                 const std::string& leftOutNote) {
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
  const int count = static_cast<int>(questions.size());
  SessionOptions options = gameOptions();
  // Only the words are read: no sound device, and the end does not wait for the closing tune.
  options.command = {TALVERIN_PATH, "--silent", "--bank", path};
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("There are  " + std::to_string(count) +
                                   "  questions available. How many do you want to be asked? ",
                               15s))
      << game.dump();
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type(std::to_string(count) + "\r");
  RandomSource random{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks marks;
  clearMarks(marks, count);
  int right = 0;
  for (int q = 1; q <= count; ++q) {
    const ExampleQuestion& asked =
        questions[static_cast<std::size_t>(drawQuestion(random, marks) - 1)];
    SCOPED_TRACE(asked.prompt);
    ASSERT_TRUE(game.waitForText("Question # " + std::to_string(q) + " ")) << game.dump();
    ASSERT_TRUE(game.waitForText(asked.prompt)) << game.dump();
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type(asked.typed + "\r");
    ASSERT_TRUE(game.waitForText(asked.prompt + asked.typed)) << game.dump();
    for (const std::string& row : asked.verdict) ASSERT_TRUE(game.waitForText(row)) << game.dump();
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
  const std::string csv = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth-semicolons.csv";
  const PipedRun csvCheck = runPiped({TALVERIN_PATH, "--check", csv}, defaultEnvironment());
  EXPECT_EQ(csvCheck.out, csv + ": 6 questions\n" + csv +
                              ": CSV, fields separated by semicolons\n" + csv +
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
