#pragma once

#include <optional>
#include <string>

#include "questions/question_file.h"
#include "questions/question_list.h"

// What --check does: reads the file, prints "FILE: N questions", its separator, categories,
// what it leaves out and its warnings on standard output, or its errors on standard error.
// Returns the exit status: 0 for a file the game can play, 1 otherwise, and 1 when standard
// output could not take the report (a full disk, a closed descriptor), which is said.
int checkQuestionFile(const std::string& path, const QuestionFileChoice& choice);

// What --list does: the same reading, then every question as the game asks it, with its answers
// and reference, on standard output; the same exit status.
int listQuestionFile(const std::string& path, const QuestionFileChoice& choice);

// What --bank needs before the terminal is touched: the file read, or its errors printed on
// standard error and nothing.
std::optional<QuestionFileReading> loadQuestionFile(const std::string& path,
                                                    const QuestionFileChoice& choice);

// After a game that played the file: the one line on standard error that counts the questions it
// left out, if it left any out.
void reportLeftOut(const std::string& path, const QuestionFileReading& reading);
