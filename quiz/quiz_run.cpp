#include "quiz/quiz_run.h"

#include <chrono>

#include "errors/program_error.h"
#include "quiz/end_sequence.h"
#include "quiz/quiz_flow.h"
#include "quiz/random_source.h"

namespace {

// The short wait between the rating and the closing tune.
constexpr auto ClosingPause = std::chrono::milliseconds(300);

}  // namespace

void playRun(RunFrontEnd& frontEnd, const RunSettings& settings) {
  ToneQueue tones(frontEnd.clock);
  const std::unique_ptr<ToneOutput> output = frontEnd.openOutput(tones.schedule());
  tones.connect(output.get());
  tones.halt();
  bool ending = false;
  const auto sayEnding = [&frontEnd] { frontEnd.showClosingLine(EndingAfterMusicLine); };
  frontEnd.listenForBreaks([&](int requests) { answerBreak(requests, ending, tones, sayEnding); });
  TextConsole console(frontEnd.terminal);
  // The answer's Enter will soon bring the buzz or a reward tune: an output closed in the silence
  // gets ready meanwhile.
  console.typing = [&output] { output->soundExpected(); };
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{
      console, random, marks, tunes, tones, localSecondsSinceMidnight(), [&frontEnd] {
        letTimePass(frontEnd.clock, ClosingPause);
      }};
  services.forgiving = settings.forgiving;
  services.questions = settings.questions;
  services.firstGameCount = settings.firstGameCount;
  services.answered = settings.answered;
  services.review = settings.review;
  services.dueRecords = settings.dueRecords;
  services.newRecords = settings.newRecords;
  try {
    runQuizToItsEnd(services);
  } catch (const TerminalClosed&) {
    // The window is gone: no music for anybody.
    tones.abort();
    frontEnd.restoreDisplay();
    if (frontEnd.terminalClosed) frontEnd.terminalClosed();
    throw;
  }
  ending = true;
  prepareRunEnd(output->audible(), tones, sayEnding);
  endProgram(tones, frontEnd.restoreDisplay);
  if (frontEnd.afterEnd) frontEnd.afterEnd(services.scores, *output);
}

void runQuizToItsEnd(QuizServices& services) {
  try {
    runQuiz(services);
  } catch (const ProgramError& error) {
    reportError(services.console, error.number, error.position);
  } catch (const TerminalClosed&) {
    throw;
  } catch (const BreakRequest&) {
  }
}

void answerBreak(int requestsSoFar, bool runEnding, ToneQueue& tones,
                 const std::function<void()>& sayEndingAfterMusic) {
  if (runEnding || requestsSoFar >= 2) {
    tones.abort();
  } else if (tones.busy()) {
    sayEndingAfterMusic();
  }
}

void prepareRunEnd(bool audible, ToneQueue& tones,
                   const std::function<void()>& sayEndingAfterMusic) {
  if (!audible) {
    tones.abort();
  } else if (tones.busy()) {
    sayEndingAfterMusic();
  }
}
