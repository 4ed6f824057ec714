#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questions/csv_reader.h"

// Which column of a CSV file holds what: from --columns, a header row in the words teachers use,
// a flashcard export's first lines, or the shape of the first rows (a numbering column, a term and
// its definition, a likely header); and what --check says of it.

namespace csv {

// Which field of a row holds what, and what --check says of it.
struct Columns {
  std::size_t question = 0;
  std::size_t answer = 1;
  std::size_t reference = 2;
  std::vector<std::size_t> alternatives;  // with `furtherFrom`, further right answers
  std::size_t furtherFrom = 3;            // every field from here on is a further right answer
  std::vector<std::size_t> unread;        // fields never read (tags, numbers, notes)
  std::vector<std::size_t> choices;       // a multiple-choice template's answers 1 to N
  std::size_t rightChoices = NoColumn;    // its column of the right answers' numbers
  std::size_t tags = NoColumn;            // a flashcard export's tags, never shown
  bool html = false;                      // the fields are HTML, made plain
  bool fromHeader = false;
};

// The lines a file may start with to say how it is read: a spreadsheet's "sep=;", and a
// flashcard program's "#separator:tab", "#html:true", "#columns:...", "#tags column:3" and the
// like.
struct Directives {
  std::size_t length = 0;  // the bytes they take
  int lines = 0;
  std::optional<char> separator;
  bool flashcards = false;  // "#" lines: a flashcard export, a term and its definition a row
  bool html = false;
  std::size_t tagsColumn = NoColumn;
  std::vector<std::size_t> unread;  // its note type, deck and id columns
  std::string columnNames;          // "#columns:", separated as the rows are
  std::vector<std::string> notes;   // what --check says of them
};

// Reads the lines at the start of the text that say how it is read.
Directives readDirectives(std::string_view text);

// How the file's columns are read: --columns, a header row, a numbering column, flashcards or
// the question, answer, reference order; `header` is the index of its header row among the
// first rows, if it has one, and `likelyHeader` is set when its first row reads as one.
struct Layout {
  Columns columns;
  std::size_t header = NoColumn;
  bool likelyHeader = false;
  std::vector<std::string> notes;  // what --check says of them
};

// The layout of the rows of `text` (after its directives), from its first rows.
Layout decideLayout(std::string_view text, char separator, const Directives& directives,
                    const CsvOptions& options);

}  // namespace csv
