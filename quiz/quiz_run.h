#pragma once

#include "quiz/quiz_services.h"

// The quiz as every front end runs it: games until the player declines another, an error
// reported on the screen, or a break. The end sequence is the caller's, since what giving the
// display back means is the front end's. A closed terminal (TerminalClosed) is not caught: there
// is nobody left to report to, and the caller ends the run at once.
void runQuizToItsEnd(QuizServices& services);
