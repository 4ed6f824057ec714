#pragma once

#include <optional>
#include <string>

#include "quiz/question_list.h"

// What --check does: reads the file, prints "FILE: N questions" and each question it leaves out
// on standard output, or its errors on standard error. Returns the exit status: 0 for a file
// the game can play, 1 otherwise.
int checkQuestionFile(const std::string& path);

// What --bank needs before the terminal is touched: the file read, or its errors printed on
// standard error and nothing.
std::optional<BankReading> loadQuestionFile(const std::string& path);

// After a game that played the file: the one line on standard error that counts the questions it
// left out, if it left any out.
void reportLeftOut(const std::string& path, const BankReading& reading);
