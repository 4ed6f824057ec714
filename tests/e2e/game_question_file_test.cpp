#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "questions/csv_reader.h"
#include "questions/gift_reader.h"
#include "quiz/question_bank.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/piped_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Question files in a folder of the test's own.
class QuestionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-XXXXXX";  // short: each message fits one row
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    for (const std::string& path : made) {
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
    rmdir(folder.c_str());
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    made.push_back(path);
    return path;
  }
  std::string folder;
  std::vector<std::string> made;
};

TEST_F(QuestionFiles, CheckCountsTheQuestionsAndNamesThoseLeftOut) {
  const std::string csvExample = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.csv";
  const PipedRun csvRun = runPiped({TALVERIN_PATH, "--check", csvExample}, defaultEnvironment());
  EXPECT_EQ(csvRun.status, exitedWith(0));
  EXPECT_EQ(csvRun.out,
            csvExample + ": 25 questions\n" + csvExample + ": CSV, fields separated by commas\n" +
                csvExample + ": its first row is a header, and names the columns\n" + csvExample +
                ": columns read: 1 question, 2 answer, 3 reference, 4 on further answers\n");
  EXPECT_EQ(csvRun.err, "");
  const std::string giftExample = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.gift";
  const PipedRun giftRun = runPiped({TALVERIN_PATH, "--check", giftExample}, defaultEnvironment());
  EXPECT_EQ(giftRun.status, exitedWith(0));
  EXPECT_TRUE(giftRun.out.starts_with(giftExample + ": 25 questions\n" + giftExample +
                                      ": category \"Ruth/Chapter 1\": 10 questions\n"))
      << giftRun.out;
  EXPECT_EQ(giftRun.err, "");
  const std::string mixed = write("mixed.gift", "A {=a}\n\nB {=x->y}\n\nC {T}\n\nD\n");
  const PipedRun run = runPiped({TALVERIN_PATH, "--check", mixed}, defaultEnvironment());
  EXPECT_EQ(run.status, exitedWith(0));
  EXPECT_EQ(run.out, mixed + ": 2 questions\n" + mixed +
                         ": 2 questions left out: a matching question (1), a description (1)\n" +
                         mixed + ":3: left out: a matching question\n" + mixed +
                         ":7: left out: a description, which asks nothing\n");
}

// --count is checked against the questions in use, a file's (after --category) before the built-in
// ones, and refused before the terminal is touched.
TEST_F(QuestionFiles, CountIsRefusedBeyondTheFilesQuestions) {
  const std::string csvExample = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.csv";
  const PipedRun over =
      runPiped({TALVERIN_PATH, "--bank", csvExample, "--count", "26"}, defaultEnvironment());
  EXPECT_EQ(over.status, exitedWith(2));
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err,
            "talverin: --count takes a whole number from 1 to 25, the questions available, not "
            "'26'; try 'talverin --help'\n");
  const PipedRun all =
      runPiped({TALVERIN_PATH, "-n", "25", "--bank", csvExample}, defaultEnvironment());
  EXPECT_EQ(all.status, exitedWith(1));
  EXPECT_EQ(all.err, "talverin: this game needs a terminal; run it in a terminal window.\n");
  const std::string giftExample = std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.gift";
  const PipedRun chapter = runPiped(
      {TALVERIN_PATH, "--category", "Ruth/Chapter 1", "--bank", giftExample, "--count", "11"},
      defaultEnvironment());
  EXPECT_EQ(chapter.status, exitedWith(2));
  EXPECT_EQ(chapter.err,
            "talverin: --count takes a whole number from 1 to 10, the questions available, not "
            "'11'; try 'talverin --help'\n");
}

// Messages about a file never carry what could drive or reorder the terminal: a right-to-left
// override in a file's name or in an answer is written as an escape. What the terminal cannot
// show is named by line, as a warning. --format and --category choose before reading.
TEST_F(QuestionFiles, MessagesCarryNoControlsAndNameWhatCannotBeShown) {
  const std::string evil = write("a\xE2\x80\xAEvsc.csv",
                                 "Q,a\xE2\x80\xAE"
                                 "b,r\n");
  const PipedRun refused = runPiped({TALVERIN_PATH, "--check", evil}, defaultEnvironment());
  EXPECT_EQ(refused.status, exitedWith(1));
  EXPECT_EQ(refused.err, folder +
                             "/a<U+202E>vsc.csv:1: the answer \"a<U+202E>b\" can never be "
                             "typed: it has a character that no key types (U+202E)\n");
  const std::string wide = write("wide.csv", "Who wrote \xE2\x80\x8B,a,r\nQ2,b\n");
  const PipedRun warned = runPiped({TALVERIN_PATH, "--check", wide}, defaultEnvironment());
  EXPECT_EQ(warned.status, exitedWith(0));
  EXPECT_EQ(warned.out,
            wide + ": 2 questions\n" + wide + ": CSV, fields separated by commas\n" + wide +
                ": columns read: 1 question, 2 answer, 3 reference, 4 on further answers\n" + wide +
                ":1: warning: the terminal cannot show U+200B in the question; it "
                "shows a question mark there\n");
  const std::string gift = write("asgift.csv", "Q {=a}\n");
  const PipedRun asGift =
      runPiped({TALVERIN_PATH, "--format", "gift", "--check", gift}, defaultEnvironment());
  EXPECT_EQ(asGift.out, gift + ": 1 question\n");
  const PipedRun noCategory = runPiped({TALVERIN_PATH, "--category", "Esther", "--check",
                                        std::string(TALVERIN_EXAMPLES_DIR) + "/ruth.gift"},
                                       defaultEnvironment());
  EXPECT_EQ(noCategory.status, exitedWith(1));
  EXPECT_NE(noCategory.err.find(": no category \"Esther\" in the file; it has \"Ruth/Chapter 1\""),
            std::string::npos)
      << noCategory.err;
}

// In a locale whose terminal takes only ASCII, --check names each line whose accented, Hebrew or
// emoji text the game would show as question marks; in a UTF-8 locale, none.
TEST_F(QuestionFiles, CheckWarnsOfWhatTheLocalesTerminalCannotShow) {
  const std::string path = write("names.csv",
                                 "Who,Ruth\nWho,J\xC3\xA1kob\nWhere,\xD7\x9E\xD7\x95\xD6\xB9"
                                 "\xD7\x90\xD6\xB8\xD7\x91\nWhat,\xF0\x9F\x98\x80\n");
  const std::string csv = path + ": 4 questions\n" + path + ": CSV, fields separated by commas\n" +
                          path +
                          ": columns read: 1 question, 2 answer, 3 reference, 4 on further "
                          "answers\n";
  const std::string cannot = ": warning: the terminal cannot show ";
  Environment ascii = defaultEnvironment();
  ascii["LC_ALL"] = "C";
  const PipedRun warned = runPiped({TALVERIN_PATH, "--check", path}, ascii);
  EXPECT_EQ(warned.status, exitedWith(0));
  EXPECT_EQ(warned.out, csv + path + ":2" + cannot +
                            "U+00E1 in the answer; it shows a question "
                            "mark there\n" +
                            path + ":3" + cannot +
                            "U+05DE in the answer; it shows a "
                            "question mark there\n" +
                            path + ":4" + cannot +
                            "U+1F600 in the answer; "
                            "it shows a question mark there\n");
  const PipedRun utf8 = runPiped({TALVERIN_PATH, "--check", path}, defaultEnvironment());
  EXPECT_EQ(utf8.out, csv);
}

// Pointed Hebrew keeps its points in the cells of its letters, a wide character takes two cells,
// and an answer typed with its points is right, in whatever order its points were typed.
TEST_F(QuestionFiles, MarksStayOnTheirLettersAndWideCharactersTakeTwoCells) {
  // Shin, shin dot, qamats, lamed, vav, holam, final mem: the points in the order typed, which
  // the file's reading puts in canonical order (the qamats first).
  const std::string shalom = "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D";
  const std::string shown = "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D";
  const std::string path = write(
      "he.csv", "What does " + shalom + " (\xE4\xB8\xAD\xE6\x96\x87) mean," + shalom + ",r\n");
  SessionOptions options = gameOptions();
  // Only the words are read: no sound device, and the end does not wait for the closing tune.
  options.command = {TALVERIN_PATH, "--silent", "--bank", path};
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("There are  1  questions available.", 15s)) << game.dump();
  ASSERT_TRUE(game.waitForCursorVisible());
  game.type("1\r");
  const std::string prompt = "What does " + shown + " (\xE4\xB8\xAD\xE6\x96\x87) mean? ";
  ASSERT_TRUE(game.waitForText(prompt)) << game.dump();
  ASSERT_TRUE(game.waitForCursorVisible());
  // "What does " is 10 cells, the word 4 letters, " (" 2, the two wide characters 4, ") mean? " 8.
  // The cursor is moved there after the row is written, and may come in a later read.
  EXPECT_TRUE(game.waitFor([](const VtSession& s) { return s.cursor().column == 29; }, 5s,
                           "the cursor in column 29"))
      << game.dump();
  game.type(shalom + "\r");
  ASSERT_TRUE(game.waitForText("CORRECT ANSWER! Excellent. It's in r")) << game.dump();
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
  game.type("n\r");
  EXPECT_EQ(game.waitForExit(), exitedWith(0));
}

// Each broken file is refused with its name and line, before the terminal
// is touched: the terminal's modes and screen stay as they were, and only
// the messages are on it.
TEST_F(QuestionFiles, BrokenFilesAreRefusedAtOnceWithoutTouchingTheTerminal) {
  const std::string pipe = folder + "/pipe.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // nobody ever writes it
  made.push_back(pipe);
  const std::string dir = folder + "/dir.gift";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  made.push_back(dir);
  const std::string large = write("large.csv", "");
  ASSERT_EQ(truncate(large.c_str(), 17 << 20), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {write("quote.csv", "Q,a,r\nQ,\"a,r\n"), ":2: a quote that is never closed"},
      {write("brace.gift", "Q {=a\n"), ":1: an answer block whose brace is never closed"},
      {write("none.csv", "Q,a,r\nQ\n"), ":2: a row without an answer"},
      {write("tolerance.gift", "Q {#1:1e-300}\n"), ":1: a tolerance too small to mean anything"},
      {write("overflow.gift", "Q {#1.7e308:1.7e308}\n"), ":1: a range beyond the largest number"},
      {write("control.csv", "Q\x1b[2J\x1b]0;x\x07,a,r\n"), ":1: a control character (U+001B)"},
      {write("cp1252.csv", "Q,a,r\nQ,\x81sa,r\n"),
       ":2: text that is not Windows-1252 (the byte \\x81)"},
      {write("empty.gift", ""), ": the file is empty"},
      {write("nothing.gift", "Pick {~a ~b}\n"), ": no question the game can ask"},
      {large, ": larger than the 16 MB a question file may have"},
      {pipe, ": a named pipe, not a file of questions"},
      {dir, ": a directory, not a file of questions"},
      {write("ruth.xls", "Q,a,r\n"), ": this looks like text in no question format"},
      {write("ruth.docx", std::string("PK\x03\x04\x14\x00", 6)), ": this looks like a zip archive"},
      {write("aiken.txt", "Q\nA. x\nB. y\nANSWER: C\n"), ":4: an ANSWER: line that names no"},
      {write("broken.xml", "<quiz>\n<question>\n</quiz>\n"), ":3: not well-formed XML"},
      {write("other.xml", "<lesson/>\n"), ":1: XML whose first element is \"<lesson>\""},
      {write("all.gift", "P {~a ~b}\n\nQ {}\n"), ":3: left out: an essay question"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SessionOptions options = gameOptions();
    options.command = {TALVERIN_PATH, "--bank", c.path};
    const auto started = std::chrono::steady_clock::now();
    VtSession game(options);
    EXPECT_EQ(game.waitForExit(3s), exitedWith(1));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(game.screen().contains(c.path + c.message)) << game.dump();
    EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
    EXPECT_FALSE(game.altScreenActive());
    EXPECT_TRUE(game.cursor().visible);
    EXPECT_FALSE(game.screen().contains("T A L V E R I N"));
  }
}

// The draws of a game from a file of `count` questions, replayed.
struct FileReplay {
  explicit FileReplay(int count) { clearMarks(marks, count); }
  int next() { return drawQuestion(random, marks); }
  RandomSource random{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks marks;
};

// A whole game from each format: the count prompt states the file's number,
// every question is asked once, answers are judged as the format says
// (further answers, letter case, numbers, y/n, letters beyond ASCII typed as
// written), and the references are the file's.
class BankGame : public QuestionFiles, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BankGame, PlaysEveryQuestionOfTheFileOnce) {
  struct Asked {
    std::string prompt;   // the question's row, marker included
    std::string typed;    // answered right this way
    std::string verdict;  // the row after the answer
  };
  const std::string csv =
      write("r.csv",
            "Qui \xC3\xA9tait le fr\xC3\xA8re de Jacob,\xC3\x89sa\xC3\xBC,Gen\xC3\xA8se 25:26\n"
            "How many sons did Naomi have,2,Ruth 1:1,two\n"
            "Who is the book named after,Ruth,\n");
  const std::string gift = write("r.gift",
                                 "Who was Ruth's mother-in-law? {=Naomi ####Ruth 1:4}\n\n"
                                 "Years in Moab {#10:1 ####Ruth 1:4}\n\n"
                                 "Ruth was a Moabitess {T}\n\n"
                                 "Match {=a -> b =c -> d}\n");
  const std::vector<std::vector<Asked>> files{
      {{"Qui \xC3\xA9tait le fr\xC3\xA8re de Jacob? ", "\xC3\x89sa\xC3\xBC",
        "CORRECT ANSWER! Excellent. It's in Gen\xC3\xA8se 25:26"},
       {"How many sons did Naomi have? ", "two", "CORRECT ANSWER! Excellent. It's in Ruth 1:1"},
       {"Who is the book named after? ", "Ruth", "CORRECT ANSWER! Excellent."}},
      {{"Who was Ruth's mother-in-law? ", "NAOMI", "CORRECT ANSWER! Excellent. It's in Ruth 1:4"},
       {"Years in Moab? ", "9.5", "CORRECT ANSWER! Excellent. It's in Ruth 1:4"},
       {"Ruth was a Moabitess (y/n)? ", "Y", "CORRECT ANSWER! Excellent."}},
  };
  const std::string paths[] = {csv, gift};
  const std::size_t f = GetParam();
  {
    SessionOptions options = gameOptions();
    // Only the words are read: no sound device, and the end does not wait for the closing tune.
    options.command = {TALVERIN_PATH, "--silent", "--bank", paths[f]};
    VtSession game(options);
    ASSERT_TRUE(game.waitForText("T A L V E R I N"));
    ASSERT_TRUE(game.waitForText(
        "There are  3  questions available. How many do you want to be asked? ", 15s));
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type("3\r");
    FileReplay replay(3);
    for (int q = 1; q <= 3; ++q) {
      const Asked& asked = files[f][static_cast<std::size_t>(replay.next() - 1)];
      ASSERT_TRUE(game.waitForText(asked.prompt));
      ASSERT_TRUE(game.waitForCursorVisible());
      game.type(asked.typed + "\r");
      ASSERT_TRUE(game.waitForText(asked.prompt + asked.typed));
      ASSERT_TRUE(game.waitForText(asked.verdict));
      if (q < 3) nextRandom(replay.random);  // the reward tune's choice
    }
    ASSERT_TRUE(game.waitForText("You answered  3 questions correctly, out of  3  asked."));
    ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type("n\r");
    EXPECT_EQ(game.waitForExit(), exitedWith(0));
    // Once the terminal is back: the question the game could not ask is counted.
    EXPECT_EQ(game.screen().contains("1 question was left out"), f == 1) << game.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, BankGame, ::testing::Values(0u, 1u),
                         [](const auto& format) { return format.param == 0 ? "Csv" : "Gift"; });

}  // namespace
}  // namespace e2e
