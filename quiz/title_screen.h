#pragma once

#include <string>

#include "console/text_console.h"
#include "questions/question_list.h"

// Prints the title, the request for a contribution, the rules and the
// maker's notice, once per run, on the freshly cleared screen.
void showTitleScreen(TextConsole& console);

// A teacher's file's own title screen: the file's name (or, without one, its first category) and
// its number of questions, and only the rules that fit the kinds of question it holds.
void showFileTitleScreen(TextConsole& console, const QuestionList& questions, bool forgiving);

// The title a file's game shows: its name without its folder and ending, or the last part of its
// first category, or "your questions".
std::string fileTitle(const QuestionList& questions);
