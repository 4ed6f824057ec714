#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "questions/question_list.h"

constexpr std::size_t NoColumn = static_cast<std::size_t>(-1);

// Which columns hold the question, the answer and the reference (NoColumn: none), from 0.
struct CsvColumns {
  std::size_t question = 0;
  std::size_t answer = 1;
  std::size_t reference = 2;
};

struct CsvOptions {
  std::optional<CsvColumns> columns;  // --columns: these, whatever the file says
};

// "Q,A" or "Q,A,R" as --columns writes them, counted from 1, all different; nothing otherwise.
std::optional<CsvColumns> parseColumnNumbers(std::string_view text);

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
//
// Beyond that: every column after the reference is a further right answer unless a header names
// it otherwise (a number, tags, notes: not read); headings are known in the languages teachers
// write them in, and a first row that still reads as a header is left out, and said. A first
// line "sep=X" gives the separator; a flashcard export's "#separator:", "#html:", "#columns:"
// and "#tags column:" lines are honoured, and its rows, a term and its definition, ask the
// definition and want the term, as rows of two such fields do. A multiple-choice template (a
// question, answers 1 to N, the number of the right one) is read as multiple choice, its title
// and instruction rows above the header skipped. --check is told which column was read as what
// (QuestionFileReading::layoutNotes).
QuestionFileReading readCsvQuestions(std::string_view text,
                                     std::shared_ptr<const void> textOwner = nullptr,
                                     const CsvOptions& options = {});

// The separator of a CSV file's text, from its first record that is not empty (a byte-order mark
// at the start is no part of it).
char findSeparator(std::string_view text);

// "commas", "semicolons", "tabs" (or what a file's own line names: "vertical bars", "colons",
// "spaces").
std::string_view separatorName(char separator);
