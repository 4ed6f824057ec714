#pragma once

#include <functional>
#include <vector>

#include "console/text_console.h"
#include "questions/question_list.h"
#include "quiz/built_in_questions.h"
#include "quiz/game_score.h"
#include "quiz/question_bank.h"
#include "quiz/random_source.h"
#include "sound/tone_queue.h"
#include "tune/tune_player.h"

// The run's single instances that the quiz works with, handed in by the
// entry point (or by a test with an in-memory screen and a hand-driven
// sound clock).
struct QuizServices {
  TextConsole& console;
  RandomSource& random;
  AskedMarks& marks;
  TuneState& tunes;
  ToneQueue& tones;
  double secondsSinceMidnight;         // the time of day that seeds the random source
  std::function<void()> closingPause;  // the short wait before the closing tune
  bool forgiving = false;              // judge answers regardless of letter case and spaces
  std::vector<GameCounters> scores{};  // the run's games so far, the one under way last
  const QuestionList* questions = &builtInQuestions();  // the built-in bank, or a file's
  int firstGameCount = 0;  // the first game's number of questions, asked without the count
                           // prompt (from 1 to the questions in use); 0: the prompt asks it
  // Told of every answer once it is judged: the game's number in the run, the record and
  // whether it was right (the history).
  std::function<void(int gameNumber, int recordNumber, bool right)> answered{};
  // Review: the records due again, most overdue first, then the ones never answered; they are
  // asked before any other, and the count prompt says how many due ones are left.
  bool review = false;
  std::vector<int> dueRecords{};
  std::vector<int> newRecords{};
};
