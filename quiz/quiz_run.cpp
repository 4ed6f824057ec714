#include "quiz/quiz_run.h"

#include "errors/program_error.h"
#include "quiz/end_sequence.h"
#include "quiz/quiz_flow.h"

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
