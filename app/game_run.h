#pragma once

#include <cstdio>

#include "app/command_line.h"
#include "questions/question_list.h"
#include "run/posix_stray_output.h"

// One run of the game in the terminal, from the title to the end sequence,
// and then the sound note, if any. Returns the exit status; throws what
// keeps the run from starting (no thread, no memory), after giving the
// terminal back. A closed terminal or a fatal signal ends the process here.
// Once the terminal is back, each game's score line goes to `scoreOutput`
// (standard output, where it stays on the shell's screen, or the file or pipe
// it was sent to). `questions` are the ones asked: the built-in bank's or a
// file's.
int runGame(StrayOutputCapture& strayOutput, const CommandLine& settings,
            const QuestionList& questions, std::FILE* scoreOutput);
