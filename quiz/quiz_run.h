#pragma once

#include <functional>

#include "quiz/quiz_services.h"
#include "sound/tone_queue.h"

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
