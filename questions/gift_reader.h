#pragma once

#include <string_view>

#include "questions/question_list.h"

// Reads a question file in GIFT, the questions that ask for a typed answer:
// - questions are separated by blank lines; lines beginning with // are comments, lines
//   beginning with $CATEGORY: name a category (not used by the game);
// - an optional ::title:: and an optional format tag [plain], [markdown], [html] or [moodle]
//   come first; a question whose text holds HTML markup is left out;
// - the answer block in braces, which may spread over lines and may stand inside the text (a
//   blank is shown in its place):
//   {=a =b} or {a}: short answer, any of the answers right, letter case ignored; "#feedback"
//     after an answer is ignored, and an answer given a weight below %100% is not right;
//   {#n}, {#n:tolerance}, {#a..b}, {#=n =m:t ...}: numerical, a typed number in range is right;
//   {T}, {TRUE}, {F}, {FALSE}: true or false, asked with " (y/n)" and answered y or n;
//   "####text" at the block's end: the general feedback, shown as the question's reference;
// - \~ \= \# \{ \} \: \\ stand for the character itself, \n for a line break;
// - multiple choice, matching, essay and description questions are left out, each noted by line.
// Every problem is noted with its line; the questions are kept either way.
QuestionFileReading readGiftQuestions(std::string_view text);
