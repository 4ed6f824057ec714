#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quiz/question_list.h"

// A question file as a whole: its format by its name, its text read into questions or refused,
// and what the player is told about it.

enum class QuestionFormat { Csv, Gift };

// Larger files are refused before they are read: no teacher's quiz comes near it.
constexpr std::uint64_t LargestQuestionFileBytes = 16u * 1024 * 1024;
// The errors a refusal lists; a broken file may have many more, and the first few say enough.
constexpr std::size_t ErrorsListed = 20;

// The format a file's name says: ".csv" or ".gift", in any letter case.
std::optional<QuestionFormat> formatForName(std::string_view name);
// The error for a name with another ending.
std::string unknownEndingError(std::string_view name);

// The file's text read in its format. Besides each reader's own, an empty file and a file with
// no question left to ask are errors. The errors are in line order.
BankReading readQuestionText(QuestionFormat format, std::string_view text);

// "NAME:LINE: what is wrong", a line for each of the first ErrorsListed errors, then how many
// more there are.
std::string errorLines(std::string_view name, const std::vector<FileNote>& errors);
// What --check prints: "NAME: N questions", then a line for each question left out.
std::string checkReport(std::string_view name, const BankReading& reading);
// The one line after a game that played the file, when it left questions out; empty otherwise.
std::string leftOutLine(std::string_view name, const BankReading& reading);
