#include <gtest/gtest.h>

#include <set>
#include <string>

#include "questions/csv_reader.h"
#include "questions/gift_reader.h"
#include "quiz/quiz_flow.h"
#include "tests/quiz/game_fixture.h"

namespace {

// Every row the game ever showed, so that a transcript longer than the
// screen can be read after the run.
class TranscriptTerminal : public ScriptedTerminal {
 public:
  void present(const Screen& screen) override {
    ScriptedTerminal::present(screen);
    for (int row = 1; row <= WindowRows; ++row) rows.insert(trimmedRowText(screen, row));
  }
  std::set<std::string> rows;
};

// A game of the file's questions at noon, with no sound device, its rows kept.
struct FileGameRun {
  FileGameRun(const QuestionFileReading& file, bool forgiving)
      : services{console, random, marks, tunes, tones, NoonSeconds, {}, forgiving, {}, &file.list} {
  }
  ManualSoundClock clock;
  ToneQueue tones{clock};
  TranscriptTerminal terminal;
  TextConsole console{terminal};
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services;
};

constexpr std::string_view LongQuestion =
    "Which of the two daughters-in-law of Naomi kissed her and went back to her people and to "
    "her gods";

// A game from a question file: its count in the prompt, every question once,
// an answer beyond ASCII typed as written, verdicts without a reference
// phrase where the file gives none, and a long question broken between words.
TEST(FileGame, AsksEveryQuestionOfTheFileOnce) {
  const QuestionFileReading file = readCsvQuestions(
      "Qui \xC3\xA9tait le fr\xC3\xA8re de Jacob,\xC3\x89sa\xC3\xBC,Gen\xC3\xA8se 25:26\n" +
      std::string(LongQuestion) + ",Orpah,\nWho was the son of Ruth,Obed\n");
  ASSERT_TRUE(file.errors.empty());
  FileGameRun game(file, false);
  TranscriptTerminal& terminal = game.terminal;
  QuizServices& services = game.services;
  const AskedMarks& marks = game.marks;

  // The draws replayed: the first question answered right, the others wrong.
  RandomSource replay{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks replayMarks;
  clearMarks(replayMarks, 3);
  terminal.pushLine("3");
  for (int asked = 1; asked <= 3; ++asked) {
    const int record = drawQuestion(replay, replayMarks);
    if (record == 1) {
      terminal.pushLine("\xC3\x89sa\xC3\xBC");
      if (asked < 3) nextRandom(replay);  // the reward tune's choice
    } else {
      terminal.pushLine("Ruth");
    }
  }
  terminal.pushLine("n");
  runQuiz(services);

  EXPECT_EQ(unaskedCount(marks), 0);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
  const std::set<std::string>& rows = terminal.rows;
  for (const std::string expected : {
           "There are  3  questions available. How many do you want to be asked? 3",
           "Qui \xC3\xA9tait le fr\xC3\xA8re de Jacob? \xC3\x89sa\xC3\xBC",
           "CORRECT ANSWER! Excellent. It's in Gen\xC3\xA8se 25:26",
           // 80 columns hold the first row up to the space after "her".
           "Which of the two daughters-in-law of Naomi kissed her and went back to her",
           "people and to her gods? Ruth",
           "The correct answer is Orpah.",
           "Who was the son of Ruth? Ruth",
           "The correct answer is Obed.",
           "You answered  1 questions correctly, out of  3  asked.",
       }) {
    EXPECT_EQ(rows.count(expected), 1u) << expected;
  }
}

}  // namespace

namespace {

// A teacher's file gets its own words: its name and count on the title, the rules of the kinds
// of question it holds, no "?" after a question's own punctuation, the general feedback after
// the verdict, and a rating for any subject; the built-in game's rules and ratings are not shown.
TEST(FileGame, ATeachersFileGetsItsOwnWords) {
  QuestionFileReading file = readGiftQuestions(
      "Elijah met the prophets of Baal on Mount {=Carmel}.\n\n"
      "Who ran from Nineveh? {~Elijah =Jonah ####Jonah ran away from God.}\n");
  ASSERT_TRUE(file.errors.empty());
  file.list.name = "lessons/prophets.gift";
  ManualSoundClock clock;
  ToneQueue tones{clock};
  TranscriptTerminal terminal;
  TextConsole console{terminal};
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{console,     random, marks, tunes, tones,
                        NoonSeconds, {},     false, {},    &file.list};
  terminal.pushLine("2");
  RandomSource replay{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks replayMarks;
  clearMarks(replayMarks, 2);
  for (int asked = 1; asked <= 2; ++asked) {
    terminal.pushLine(drawQuestion(replay, replayMarks) == 1 ? "Sinai" : "Jonah");
    if (asked == 1) nextRandom(replay);  // a right answer's reward tune, if the first was right
  }
  terminal.pushLine("n");
  runQuiz(services);
  const std::set<std::string>& rows = terminal.rows;
  for (const std::string expected : {
           "This game asks the 2 questions of prophets.",
           "1. Type each answer as the file spells it; capitals do not count.",
           "2. For a multiple choice, type the letter of your choice, or its text.",
           "Elijah met the prophets of Baal on Mount _____. Sinai",
           "Jonah ran away from God.",
           "Do you know there is a shortage of religious school teachers?",
       }) {
    const bool builtInWords = expected.starts_with("Do you know");
    EXPECT_EQ(rows.count(expected), builtInWords ? 0u : 1u) << expected;
  }
  EXPECT_EQ(rows.count("Good work: more than half of them right!"), 1u);
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("one word"), std::string::npos) << row;
    EXPECT_EQ(row.find("Carmel.?"), std::string::npos) << row;
  }
}

}  // namespace

// A pointed Hebrew answer with a cantillation mark: shown with every mark on its letter, right
// when typed with its points in whatever order the keys sent them, and, forgiving, when typed
// without them; wrong when a letter is missing.
TEST(FileGame, PointedHebrewIsShownWholeAndJudgedWithOrWithoutItsMarks) {
  // Bet dagesh sheva, resh tsere, alef, shin hiriq shin-dot tipcha, yod, tav, in canonical order.
  const std::string pointed =
      "\u05D1\u05B0\u05BC\u05E8\u05B5\u05D0\u05E9\u05B4\u05C1\u0596\u05D9\u05EA";
  const QuestionFileReading file =
      readCsvQuestions("What is " + pointed + " in English," + pointed + ",Gen. 1:1\n");
  ASSERT_TRUE(file.errors.empty());
  ASSERT_TRUE(file.leftOut.empty());
  const struct {
    std::string typed;
    bool right;
  } cases[] = {
      {pointed, true},
      // The dagesh before the sheva and the shin dot first, as a keyboard sends them.
      {"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u0596\u05D9\u05EA", true},
      {"\u05D1\u05E8\u05D0\u05E9\u05D9\u05EA", true},  // unpointed
      {"\u05D1\u05E8\u05D0\u05E9\u05D9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FileGameRun game(file, true);
    TranscriptTerminal& terminal = game.terminal;
    terminal.pushLine("1");
    terminal.pushLine(c.typed);
    terminal.pushLine("n");
    runQuiz(game.services);
    EXPECT_EQ(terminal.rows.count("What is " + pointed + " in English? " + c.typed), 1u);
    EXPECT_EQ(terminal.rows.count("CORRECT ANSWER! Excellent. It's in Gen. 1:1"),
              c.right ? 1u : 0u);
    EXPECT_EQ(terminal.rows.count("The correct answer is " + pointed + ". Look up Gen. 1:1"),
              c.right ? 0u : 1u);
  }
}
