#pragma once

#include "app/stray_output.h"
#include "quiz/question_list.h"

// One run of the game in the terminal, from the title to the end sequence,
// and then the sound note, if any. Returns the exit status; throws what
// keeps the run from starting (no thread, no memory), after giving the
// terminal back. A closed terminal or a fatal signal ends the process here.
// `silent` plays with no audio device at all, with the same timing.
// `questionFile`, when not null, is asked instead of the built-in bank.
int runGame(StrayOutputCapture& strayOutput, bool silent, const QuestionList* questionFile);
