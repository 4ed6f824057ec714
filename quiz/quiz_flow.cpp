#include "quiz/quiz_flow.h"

#include <cmath>
#include <string>
#include <vector>

#include "errors/program_error.h"
#include "quiz/answer_judging.h"
#include "quiz/question_source.h"
#include "quiz/question_wrap.h"
#include "quiz/sound_cues.h"
#include "quiz/title_screen.h"

namespace {

// A question file's answer typed with spaces before or after it, for --forgiving: how letter
// case counts is the file's format's to say.
std::string_view forgivingForm(std::string_view typed) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

// Colours of the screen at each stage: (foreground, background).
constexpr int StartForeground = 15, StartBackground = 3;      // bright white on cyan
constexpr int CorrectForeground = 14, CorrectBackground = 4;  // yellow on red
constexpr int WrongForeground = 15, WrongBackground = 0;      // bright white on black
constexpr int SummaryForeground = 15, SummaryBackground = 2;  // bright white on green

void startUp(QuizServices& s) {
  seedRandom(s.random, s.secondsSinceMidnight);
  clearMarks(s.marks, questionCount(s.questionFile));
  TextConsole& c = s.console;
  hideKeyLine(c);
  setTextMode(c);
  setWidth(c, ScreenColumns);
  setColours(c, StartForeground, StartBackground);
  clearScreen(c);
  showTitleScreen(c);
  openingCue(s);
}

// Asks for the number of questions until the answer is one the run can ask.
// A count that is zero, negative, fractional, too large for the records left,
// or beyond single precision is refused by printing the prompt again. The
// prompt states the records still unasked in this run, so that every count it
// offers can be asked; once all have been asked, the next game starts afresh.
float askForCount(QuizServices& s) {
  TextConsole& c = s.console;
  if (unaskedCount(s.marks) == 0) clearMarks(s.marks);
  for (;;) {
    printText(c, "There are ");
    printNumber(c, static_cast<float>(unaskedCount(s.marks)));
    printText(c, " questions available. How many do you want to be asked");
    try {
      const float requested = readNumber(c);
      if (isAcceptableCount(requested, unaskedCount(s.marks))) return requested;
    } catch (const ProgramError& error) {
      if (error.number != ValueTooLargeError) throw;
    }
  }
}

// A file's question may be longer than a row: it breaks between words
// rather than inside them. The built-in ones are printed as they are.
void printQuestion(TextConsole& c, const AskedQuestion& asked) {
  if (!asked.wrapsAtSpaces) {
    printText(c, asked.question);
    return;
  }
  const std::vector<std::string_view> rows = wrappedRows(asked.question, c.screen.width);
  for (std::size_t row = 0; row + 1 < rows.size(); ++row) {
    printText(c, rows[row]);
    // A row that filled the screen's width has moved the cursor on already.
    if (c.screen.cursorColumn != 1 || rows[row].empty()) endLine(c);
  }
  printText(c, rows.back());
}

void askQuestion(QuizServices& s, GameCounters& game) {
  TextConsole& c = s.console;
  game.asked += 1;
  endLine(c);
  printText(c, "Question #");
  printNumber(c, game.asked);
  endLine(c);
  endLine(c);
  const int recordNumber = drawQuestion(s.random, s.marks);
  const AskedQuestion record = fetchAsked(s.questionFile, recordNumber);
  printQuestion(c, record);
  const std::string typed = readText(c);
  // A question without a reference gets its verdict without the phrase
  // that would cite it.
  const bool cited = !record.reference.empty();
  const bool right =
      s.questionFile == nullptr
          ? isRightAnswer(typed, record.answer, s.forgiving)
          : judgeAnswer(s.questionFile, recordNumber, s.forgiving ? forgivingForm(typed) : typed);
  GameScore& score = s.scores.back();
  score.answered += 1;
  score.correct += right ? 1 : 0;
  if (right) {
    setColours(c, CorrectForeground, CorrectBackground);
    if (cited) {
      printText(c, "CORRECT ANSWER! Excellent. It's in ");
      printText(c, record.reference);
    } else {
      printText(c, "CORRECT ANSWER! Excellent.");
    }
    endLine(c);
    rewardCue(s, game.asked == game.requested);
    game.correct += 1;
  } else {
    setColours(c, WrongForeground, WrongBackground);
    wrongAnswerCue(s);
    printText(c, "Sorry! This answer is not correct.");
    endLine(c);
    printText(c, "The correct answer is ");
    printText(c, record.answer);
    if (cited) {
      printText(c, ". Look up ");
      printText(c, record.reference);
    } else {
      printText(c, ".");
    }
    endLine(c);
  }
}

void showSummary(QuizServices& s, const GameCounters& game) {
  TextConsole& c = s.console;
  endLine(c);
  setColours(c, SummaryForeground, SummaryBackground);
  printText(c, "You answered ");
  printNumber(c, game.correct);
  printText(c, "questions correctly, out of ");
  printNumber(c, game.requested);
  printText(c, " asked.");
  endLine(c);
  const int percentage =
      percentageCorrect(static_cast<int>(game.correct), static_cast<int>(game.requested));
  printText(c, "This means you answered ");
  printNumber(c, static_cast<float>(percentage));
  printText(c, "% of the questions correctly.");
  endLine(c);
  printText(c, ratingFor(percentage));
  endLine(c);
}

bool playOneGame(QuizServices& s) {
  TextConsole& c = s.console;
  GameCounters game;
  game.requested = askForCount(s);
  s.scores.push_back({static_cast<int>(game.requested), 0, 0});
  endLine(c);
  while (game.asked != game.requested) askQuestion(s, game);
  showSummary(s, game);
  closingCue(s);
  endLine(c);
  endLine(c);
  endLine(c);
  printText(c, "Would you like to play again (y/n)");
  const std::string reply = readText(c);
  return reply == "y" || reply == "Y";
}

}  // namespace

int percentageCorrect(int correct, int requested) {
  return (2 * PercentageScale * correct + requested) / (2 * requested);
}

std::string_view ratingFor(int percentage) {
  if (percentage < 25) return "It's back to religious school for you!";
  if (percentage < 50) return "Let's get that dusty Bible off the shelf!";
  if (percentage < 75) return "Do you know there is a shortage of religious school teachers?";
  return "Have you considered a career in the clergy?";
}

bool isAcceptableCount(float requested, int unasked) {
  return requested >= 1 && requested <= static_cast<float>(unasked) &&
         requested == std::floor(requested);
}

void runQuiz(QuizServices& services) {
  startUp(services);
  while (playOneGame(services)) {
  }
}
