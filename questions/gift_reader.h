#pragma once

#include <string_view>

#include "questions/question_list.h"

// Reads a question file in GIFT, as Moodle exports it:
// - questions are separated by blank lines; lines beginning with // are comments, and a line
//   beginning with $CATEGORY: puts the questions after it in that category (--category);
// - an optional ::title:: and an optional format tag [plain], [markdown], [html] or [moodle]
//   come first; HTML (the default, as Moodle writes it) and markdown are made plain text, and a
//   question that needs what a terminal cannot show (an image, a table, ...) is left out;
// - the answer block in braces, which may spread over lines and may stand inside the text (a
//   blank is shown in its place):
//   {=a =b} or {a}: short answer, any of the answers right, letter case ignored;
//   {=a ~b ~c}: multiple choice with one right choice, the choices lettered a) to j);
//   {#n}, {#n:tolerance}, {#a..b}, {#=n =m:t ...}: numerical, a typed number in range is right;
//   {T}, {TRUE}, {F}, {FALSE}: true or false, asked with " (y/n)" and answered y or n;
//   "#feedback" after an answer: shown with the verdict when that answer is given (for true or
//     false, the feedback for a wrong answer, then for a right one);
//   "%50%" before an answer: its weight; an answer weighed above 0 is right, with partial
//     credit said below full marks, and one weighed 0 or less is kept only for its feedback;
//   "####text" at the block's end: the general feedback, shown as the question's reference;
// - \~ \= \# \{ \} \: \\ stand for the character itself, \n for a line break;
// - matching, essay and description questions, and multiple choice with no right choice,
//   several or more than ten, are left out, each noted by line.
// Every problem is noted with its line; the questions are kept either way.
QuestionFileReading readGiftQuestions(std::string_view text);
