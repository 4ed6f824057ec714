#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quiz/random_source.h"

// One bank entry: the question as shown before the input marker, the one
// accepted answer, and where to look the answer up.
struct QuestionRecord {
  std::string_view question;
  std::string_view answer;
  std::string_view reference;
};

constexpr int QuestionBankSize = 250;  // what the first game's count prompt states

using QuestionBank = std::array<QuestionRecord, QuestionBankSize>;

// The built-in bank, records 1 to 250 in bank order.
const QuestionBank& questionBank();

// Which records the run has asked already: mark[R] is 1 once record R has
// been drawn. Index 0 is unused. One mark per record of the bank the run
// asks from: the built-in one unless a question file replaces it.
struct AskedMarks {
  std::vector<std::uint8_t> mark = std::vector<std::uint8_t>(QuestionBankSize + 1);
};

int unaskedCount(const AskedMarks& marks);
void clearMarks(AskedMarks& marks);
// All marks 0, one for each of `records` records.
void clearMarks(AskedMarks& marks, int records);

// The record number for a random fraction u in [0, 1) in a bank of
// `records`: 1 + floor(records u).
int recordNumberFor(double u, int records = QuestionBankSize);

// Draws a record not yet asked in this run and marks it. At least one record
// must still be unasked.
int drawQuestion(RandomSource& random, AskedMarks& marks);
