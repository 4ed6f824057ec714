#pragma once

#include <string_view>

#include "quiz/question_list.h"

// Reads a question file in CSV (RFC 4180: fields separated by commas, a field in double quotes
// may hold commas, line ends and doubled quotes; UTF-8, a byte-order mark allowed; CR LF or LF).
// Each row is a question, its answer, its reference (may be empty or missing) and then any
// number of further right answers; answers are judged exactly. A first row
// "question,answer,reference" in any letter case is a header; rows with nothing in them are
// skipped. Every problem is noted with its line; the questions are kept either way.
BankReading readCsvBank(std::string_view text);
