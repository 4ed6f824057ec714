#pragma once

#include <memory>
#include <string_view>

#include "questions/question_list.h"

// Reads a question file in CSV (RFC 4180: a field in double quotes may hold separators, line ends
// and doubled quotes; UTF-8, a byte-order mark allowed; CR LF, LF or CR). The separator is the
// comma, the semicolon (LibreOffice and Excel in most of Europe) or the tab, whichever the first
// record has most of outside quotes; a comma when it has none. Each row is a question, its
// answer, its reference (may be empty or missing) and then any number of further right answers;
// answers are judged exactly, the spaces around them left out (with a warning). A first row whose
// cells are all header words (question/q, answer/a, reference/ref/verse/bible reference/source,
// alternatives, in any letter case) is a header, and says which column holds what; rows with
// nothing in them are skipped. Every problem is noted with its line; the questions are kept
// either way. With an owner that keeps the text alive, the questions' texts that need no change
// are views of it (QuestionList::fileBytes) rather than copies.
QuestionFileReading readCsvQuestions(std::string_view text,
                                     std::shared_ptr<const void> textOwner = nullptr);

// The separator of a CSV file's text, from its first record that is not empty (a byte-order mark
// at the start is no part of it).
char findSeparator(std::string_view text);

// "comma", "semicolon" or "tab".
std::string_view separatorName(char separator);
