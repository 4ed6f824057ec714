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
