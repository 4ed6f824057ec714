#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "questions/question_list.h"
#include "quiz/built_in_questions.h"
#include "quiz/game_score.h"
#include "quiz/quiz_services.h"
#include "sound/shared_schedule.h"
#include "sound/sound_clock.h"
#include "sound/tone_output.h"
#include "sound/tone_queue.h"

// What a front end (the terminal, the page) brings to a run: where it shows the screen and reads
// keys, the clock its sound waits on, and the few things only it knows how to do.
struct RunFrontEnd {
  using BreakHook = std::function<void(int requestsSoFar)>;

  Terminal& terminal;
  SoundClock& clock;
  // The run's sound output, rendering `schedule`; it lives as long as the run.
  std::function<std::unique_ptr<ToneOutput>(const SharedSchedule& schedule)> openOutput;
  // Has `hook` called on the game's thread for every break request, counted from 1.
  std::function<void(BreakHook hook)> listenForBreaks;
  // Shows a line on the last row, which the game never prints on, while the run ends.
  std::function<void(std::string_view line)> showClosingLine;
  // Gives the display back, once the music has played out (or at once when the terminal closed).
  std::function<void()> restoreDisplay;
  // The terminal closed under the run (TerminalClosed): the music is stopped and the display given
  // back already; this ends the process. Without it, TerminalClosed goes on to the caller.
  std::function<void()> terminalClosed;
  // Last, with the display given back and the sound output still there: each game's score and the
  // output's status for whatever the front end leaves behind.
  std::function<void(const std::vector<GameCounters>& scores, const ToneOutput& output)> afterEnd;
};

// How the player asked the run to be played.
struct RunSettings {
  bool forgiving = false;                               // judge answers kindly
  const QuestionList* questions = &builtInQuestions();  // the built-in bank, or a file's
  int firstGameCount = 0;  // the first game's questions, asked without the count prompt; 0 asks
  // Told of every answer once it is judged (the history); review: what is asked first.
  std::function<void(int gameNumber, int recordNumber, bool right)> answered{};
  bool review = false;
  std::vector<int> dueRecords{};
  std::vector<int> newRecords{};
};

// One run on a front end, from the title to the end sequence: the one place where a run's parts
// (tone queue, sound output, console, random source, marks, tunes) are made and wired alike for
// every front end.
void playRun(RunFrontEnd& frontEnd, const RunSettings& settings);

// The quiz as every front end runs it: games until the player declines another, an error
// reported on the screen, or a break. The end sequence is the caller's, since what giving the
// display back means is the front end's. A closed terminal (TerminalClosed) is not caught: there
// is nobody left to report to, and the caller ends the run at once.
void runQuizToItsEnd(QuizServices& services);

// What a break request does in every front end: a second one, or one once the run is ending,
// stops the music at once (a player who presses Ctrl+C again wants out without waiting for it);
// the first has `sayEndingAfterMusic` show so while music is left to play out.
void answerBreak(int requestsSoFar, bool runEnding, ToneQueue& tones,
                 const std::function<void()>& sayEndingAfterMusic);

// What the end of a run does before the end sequence: music nobody can hear is dropped, so the
// run does not wait for it; music left to hear is said (`sayEndingAfterMusic`).
void prepareRunEnd(bool audible, ToneQueue& tones,
                   const std::function<void()>& sayEndingAfterMusic);
