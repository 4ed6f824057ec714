#include "quiz/quiz_flow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "errors/program_error.h"
#include "questions/answer_judging.h"
#include "quiz/question_wrap.h"
#include "quiz/sound_cues.h"
#include "quiz/title_screen.h"

namespace {

// Colours of the screen at each stage: (foreground, background).
constexpr int StartForeground = 15, StartBackground = 3;      // bright white on cyan
constexpr int CorrectForeground = 14, CorrectBackground = 4;  // yellow on red
constexpr int WrongForeground = 15, WrongBackground = 0;      // bright white on black
constexpr int SummaryForeground = 15, SummaryBackground = 2;  // bright white on green

void startUp(QuizServices& s) {
  seedRandom(s.random, s.secondsSinceMidnight);
  clearMarks(s.marks, questionCount(*s.questions));
  TextConsole& c = s.console;
  hideKeyLine(c);
  setTextMode(c);
  setWidth(c, ScreenColumns);
  setColours(c, StartForeground, StartBackground);
  clearScreen(c);
  if (s.questions == &builtInQuestions()) {
    showTitleScreen(c);
  } else {
    showFileTitleScreen(c, *s.questions, s.forgiving);
  }
  openingCue(s);
}

int unaskedOf(const std::vector<int>& records, const AskedMarks& marks) {
  int unasked = 0;
  for (const int record : records)
    unasked += marks.mark[static_cast<std::size_t>(record)] == 0 ? 1 : 0;
  return unasked;
}

// The first record of `records` the run has not asked yet, marked asked; 0 when none is left.
int takeUnasked(const std::vector<int>& records, AskedMarks& marks) {
  for (const int record : records) {
    if (marks.mark[static_cast<std::size_t>(record)] == 0) {
      marks.mark[static_cast<std::size_t>(record)] = 1;
      return record;
    }
  }
  return 0;
}

// One of `records` the run has not asked yet, drawn at random and marked asked; 0 when none is
// left.
int drawUnasked(const std::vector<int>& records, RandomSource& random, AskedMarks& marks) {
  const int unasked = unaskedOf(records, marks);
  if (unasked == 0) return 0;
  int skip = std::min(static_cast<int>(nextRandom(random) * unasked), unasked - 1);
  for (const int record : records) {
    auto& mark = marks.mark[static_cast<std::size_t>(record)];
    if (mark != 0) continue;
    if (skip-- > 0) continue;
    mark = 1;
    return record;
  }
  return 0;
}

// Asks for the number of questions until the answer is one the run can ask.
// A count that is zero, negative, fractional, too large for the records left,
// or beyond single precision is refused by printing the prompt again. The
// prompt states the records still unasked in this run, so that every count it
// offers can be asked; once all have been asked, the next game starts afresh.
float askForCount(QuizServices& s) {
  TextConsole& c = s.console;
  if (unaskedCount(s.marks) == 0) clearMarks(s.marks);
  if (s.review) {
    const int due = unaskedOf(s.dueRecords, s.marks);
    printText(c, std::to_string(due) + (due == 1 ? " question is" : " questions are") +
                     " due for review.");
    endLine(c);
  }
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

// Prints text from the cursor on, broken between words where it is longer than the row.
void printWrapped(TextConsole& c, std::string_view text) {
  const std::vector<std::string_view> rows = wrappedRows(text, c.screen.width);
  for (std::size_t row = 0; row + 1 < rows.size(); ++row) {
    printText(c, rows[row]);
    // A row that filled the screen's width has moved the cursor on already.
    if (c.screen.cursorColumn != 1 || rows[row].empty()) endLine(c);
  }
  printText(c, rows.back());
}

// A file's question may be longer than a row: it breaks between words rather than inside them.
// The built-in ones are printed as they are. A multiple-choice question's choices follow it, each
// on its own rows, and the answer line asks for a letter.
void printQuestion(TextConsole& c, const AskedQuestion& asked) {
  if (!asked.wrapsAtSpaces) {
    printText(c, asked.question);
    return;
  }
  printWrapped(c, asked.question);
  if (asked.choices.empty()) return;
  for (std::size_t i = 0; i < asked.choices.size(); ++i) {
    endLine(c);
    printWrapped(c,
                 std::string(1, static_cast<char>('a' + i)) + ") " + std::string(asked.choices[i]));
  }
  endLine(c);
  const std::string last(1, static_cast<char>('a' + asked.choices.size() - 1));
  printText(c, asked.severalRight ? "Your choices, all the right ones of a to " + last
                                  : "Your choice, a to " + last);
}

// A file's question that ends in its own punctuation ("... on Mount Carmel.", "Complete:") is
// not given the line input's question mark: only the space that parts it from the answer.
std::string_view markerAfter(const AskedQuestion& asked) {
  if (!asked.wrapsAtSpaces || !asked.choices.empty()) return "? ";
  return endsInOwnPunctuation(asked.question) ? " " : "? ";
}

// A file's answer may hold commas ("Shadrach, Meshach and Abednego"): its line is taken whole,
// leading spaces dropped, where the built-in game's line input ends the text at the first comma.
std::string readWholeAnswer(TextConsole& c, std::string_view marker) {
  readLine(c, marker);
  const std::size_t first = c.lineBuffer.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : c.lineBuffer.substr(first);
}

// What a partly right answer's verdict adds: "(half right, 50%)".
std::string partCredit(int weight) {
  return std::string(weight * 2 == FullMarks ? "(half right, " : "(partly right, ") +
         std::to_string(weight) + "%)";
}

// The file's words after the verdict: those for what was typed, then those for the question.
void printFeedback(TextConsole& c, const Verdict& verdict, const AskedQuestion& record) {
  for (const std::string_view words :
       {std::string_view(verdict.feedback), record.generalFeedback}) {
    if (words.empty()) continue;
    printWrapped(c, words);
    endLine(c);
  }
}

void askQuestion(QuizServices& s, GameCounters& game) {
  TextConsole& c = s.console;
  game.asked += 1;
  endLine(c);
  printText(c, "Question #");
  printNumber(c, game.asked);
  endLine(c);
  endLine(c);
  int recordNumber = takeUnasked(s.dueRecords, s.marks);
  if (recordNumber == 0) recordNumber = drawUnasked(s.newRecords, s.random, s.marks);
  if (recordNumber == 0) recordNumber = drawQuestion(s.random, s.marks);
  const AskedQuestion record = fetchQuestion(*s.questions, recordNumber);
  printQuestion(c, record);
  const std::string typed =
      s.questions->source == QuestionSource::File ? readWholeAnswer(c, markerAfter(record))
                                                  : readText(c);
  // A question without a reference gets its verdict without the phrase
  // that would cite it.
  const bool cited = !record.reference.empty();
  const Verdict verdict = judgeAnswer(*s.questions, recordNumber, typed, s.forgiving);
  const bool right = verdict.right;
  game.answered += 1;
  if (right) game.correct += 1;
  if (s.answered) s.answered(static_cast<int>(s.scores.size()), recordNumber, right);
  if (right) {
    setColours(c, CorrectForeground, CorrectBackground);
    if (cited) {
      printText(c, "CORRECT ANSWER! Excellent. It's in ");
      printText(c, record.reference);
    } else {
      printText(c, "CORRECT ANSWER! Excellent.");
    }
    endLine(c);
    if (verdict.weight < FullMarks) {
      printText(c, partCredit(verdict.weight));
      endLine(c);
    }
    printFeedback(c, verdict, record);
    rewardCue(s, game.asked == game.requested);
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
    printFeedback(c, verdict, record);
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
  printText(c,
            s.questions == &builtInQuestions() ? ratingFor(percentage) : fileRatingFor(percentage));
  endLine(c);
}

bool playOneGame(QuizServices& s) {
  TextConsole& c = s.console;
  // A count given beforehand (--count) is the first game's, without the prompt; every later game
  // asks it.
  const float requested = s.scores.empty() && s.firstGameCount > 0
                              ? static_cast<float>(s.firstGameCount)
                              : askForCount(s);
  s.scores.push_back({.requested = requested});
  GameCounters& game = s.scores.back();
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

std::string_view fileRatingFor(int percentage) {
  if (percentage < 25) return "Time to go over the material again!";
  if (percentage < 50) return "Some of it is there: another look will help!";
  if (percentage < 75) return "Good work: more than half of them right!";
  return "Excellent: you know this well!";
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
