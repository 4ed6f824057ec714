/*
 * Works out which column of a CSV file holds the question, the answer and the rest, before a row
 * is kept. readDirectives goes first and takes the leading "sep=" and "#key:value" lines; its
 * caller cuts those off, settles the separator and passes the remaining text to decideLayout. That
 * tries the names in "#columns:", a header row, flashcards and a numbering column in turn, or
 * keeps the default order; --columns overrides the outcome, and the directives' unread columns are
 * taken out last. Columns count from 0 in here and from 1 in options and notes, with NoField for
 * none.
 */
#include "questions/csv_layout.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "questions/csv_rows.h"
#include "questions/file_text.h"
#include "text/letter_case.h"
#include "text/utf8.h"

namespace csv {
namespace {

// A header row's words for each column, in any letter case.
enum class Heading {
  Question,
  Answer,
  Reference,
  Alternatives,
  Number,
  Term,
  Definition,
  Tags,
  Choice,       // "answer 1" to "answer 9" of a multiple-choice template
  RightChoice,  // "correct answer" beside choices: the right ones' numbers
  // An empty cell: a further answer when it stands after the last column the header names,
  // otherwise not read.
  Blank,
  Other,  // a column the header names something else
};

// What a heading cell says once its letter case, its notes ("- max 120 characters", "(sec)")
// and its final colon or full stop are set aside.
std::string headingWords(std::string_view cell) {
  std::string words = withSmallLetters(trimmedView(cell));
  // Each cut shortens what the one before it left, so "Question (max 120 characters)" becomes
  // "question". A bracket that opens the cell cuts nothing, since that would leave no words at
  // all.
  for (const std::string_view cut : {" - ", " \xE2\x80\x93 ", "(", " \xE2\x80\x94 "}) {
    const std::size_t at = words.find(cut);
    if (at != std::string::npos && at > 0) words.erase(at);
  }
  // Trimmed again, as a cut at "(" leaves the space before it, and "question " would match no
  // heading.
  words = trimmed(words);
  while (words.size() > 1 && (words.back() == ':' || words.back() == '*')) words.pop_back();
  // At least one character is kept, so a cell of ":" alone stays as it is. A full stop is not
  // taken off, which is why the number headings list both "no" and "no.".
  return words;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The headings a teacher's spreadsheet uses, in the languages of the teachers likely to write
// one; a column named otherwise is named something else, and not read.
Heading headingOf(std::string_view cell) {
  // Tested before anything else: a blank cell has its own meaning in a header and must not end as
  // Other, which can turn the whole row down.
  if (isBlank(cell)) return Heading::Blank;
  const std::string word = headingWords(cell);
  if (isOneOf(word, {"question", "questions", "q", "question text", "frage", "fragen", "pregunta",
                     "preguntas", "domanda", "vraag", "pergunta", "prompt"})) {
    return Heading::Question;
  }
  // "correct answer" is caught here, before the test for RightChoice below, so headerColumns has
  // to accept an Answer column as a template's right choices.
  if (isOneOf(word, {"answer", "answers", "a", "correct answer", "right answer", "answer text",
                     "antwort", "richtige antwort", "respuesta", "respuesta correcta", "risposta",
                     "réponse", "antwoord", "resposta", "solution", "lösung", "solución"})) {
    return Heading::Answer;
  }
  if (isOneOf(word, {"reference", "ref",         "verse",      "bible verse", "bible reference",
                     "scripture", "source",      "citation",   "bibelstelle", "stelle",
                     "vers",      "quelle",      "referencia", "cita",        "fuente",
                     "versículo", "riferimento", "référence",  "verset",      "bijbeltekst",
                     "referência"})) {
    return Heading::Reference;
  }
  if (isOneOf(word, {"alternatives", "alternative", "alternative answers", "other answers",
                     "also accepted", "accepted answers", "alternativen", "alternativas",
                     "alternativa", "alternatief", "alternative"})) {
    return Heading::Alternatives;
  }
  if (isOneOf(word, {"no", "no.", "#", "nr", "nr.", "number", "num", "id", "nummer", "número",
                     "numero", "nº", "n°", "n.º"})) {
    return Heading::Number;
  }
  if (isOneOf(word, {"term", "terms", "word", "begriff", "término", "termine", "terme", "front",
                     "vorderseite"})) {
    return Heading::Term;
  }
  if (isOneOf(word, {"definition", "definitions", "meaning", "definición", "definizione",
                     "définition", "back", "rückseite", "bedeutung"})) {
    return Heading::Definition;
  }
  if (isOneOf(word, {"tags", "tag"})) return Heading::Tags;
  // Seven characters of "answer " and one digit make eight, so word[7] exists when it is read.
  // "answer 1" is a choice; "answer 0" and "answer 10" are not.
  if (word.size() == 8 && word.starts_with("answer ") && word[7] >= '1' && word[7] <= '9') {
    return Heading::Choice;
  }
  // Takes what the exact list above did not, such as "correct answers".
  if (word.starts_with("correct answer")) return Heading::RightChoice;
  return Heading::Other;
}

std::vector<Heading> headingsOf(const Row& row) {
  std::vector<Heading> headings;
  for (std::size_t i = 0; i < row.count; ++i) headings.push_back(headingOf(row.fields[i].text));
  return headings;
}

// The index of the one column with this heading. A missing heading gives NoField and a repeated
// one NoField - 1: callers test ">= headings.size()" to turn both down, and "== NoField" where a
// substitute may be used only if the heading is missing.
std::size_t onlyColumn(const std::vector<Heading>& headings, Heading heading) {
  const auto found = std::find(headings.begin(), headings.end(), heading);
  if (found == headings.end()) return NoField;
  if (std::find(found + 1, headings.end(), heading) != headings.end()) return NoField - 1;
  return static_cast<std::size_t>(found - headings.begin());
}

// The columns a header row names; nothing when the row is a question. A header names one
// question column and one answer column (or a term and a definition, or a multiple-choice
// template's answers 1 to N and their right ones); every column after them that it leaves
// unnamed, or names alternatives, holds further right answers, and one named otherwise is not
// read.
std::optional<Columns> headerColumns(const Row& row) {
  const std::vector<Heading> headings = headingsOf(row);
  Columns columns;
  columns.fromHeader = true;
  const std::size_t term = onlyColumn(headings, Heading::Term);
  const std::size_t definition = onlyColumn(headings, Heading::Definition);
  std::size_t question = onlyColumn(headings, Heading::Question);
  std::size_t answer = onlyColumn(headings, Heading::Answer);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (headings[i] == Heading::Choice) columns.choices.push_back(i);
  }
  // One "answer 1" by itself makes no choice of answers, so a template needs two such columns at
  // least.
  if (columns.choices.size() >= 2) {
    columns.rightChoices = onlyColumn(headings, Heading::RightChoice);
    // A template may head its numbers plainly "correct answer", which headingOf reports as Answer.
    // With neither heading there is no telling which choice is right, and the row is no header.
    if (columns.rightChoices >= headings.size()) columns.rightChoices = answer;
    if (question >= headings.size() || columns.rightChoices >= headings.size()) return std::nullopt;
    // The right choices' column stands in as the answer, so the checks and the sorting of columns
    // below treat it as one in use.
    answer = columns.rightChoices;
  } else {
    // A lone choice column is forgotten here and ends among the unread ones, as its heading is
    // neither Blank nor Alternatives.
    columns.choices.clear();
    // Only a missing answer is replaced. Two answer columns give NoField - 1, pass by both
    // substitutes and make the row no header at the check below.
    if (answer == NoField) answer = onlyColumn(headings, Heading::RightChoice);
    // Flashcards: the definition is asked and the term, the shorter, is typed.
    if (question == NoField && definition < headings.size()) question = definition;
    if (answer == NoField && term < headings.size()) answer = term;
  }
  if (question >= headings.size() || answer >= headings.size()) return std::nullopt;
  // "Q,a,r" is a question: a column named otherwise is only taken beside headings in words.
  const bool letters = headingWords(row.fields[question].text).size() == 1 ||
                       headingWords(row.fields[answer].text).size() == 1;
  // "Q,A,Ref" passes, as all three are known headings, while "Q,a,r" does not, because "r" is
  // Other.
  if (letters && std::find(headings.begin(), headings.end(), Heading::Other) != headings.end()) {
    return std::nullopt;
  }
  columns.question = question;
  columns.answer = answer;
  columns.reference = onlyColumn(headings, Heading::Reference);
  // Two reference columns count as none, since nothing tells which is meant; both then go to the
  // unread ones.
  if (columns.reference >= headings.size()) columns.reference = NoField;
  // The last column in use decides what a blank heading means. In "Question,,Answer," it is 2, so
  // the blank column 1 is not read, column 3 holds further answers, and furtherFrom becomes 4.
  std::size_t last = std::max(question, answer);
  if (columns.reference != NoField) last = std::max(last, columns.reference);
  for (const std::size_t i : columns.choices) last = std::max(last, i);
  columns.furtherFrom = NoField;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (i == question || i == answer || i == columns.reference) continue;
    if (std::find(columns.choices.begin(), columns.choices.end(), i) != columns.choices.end())
      continue;
    // A template has no further answers: its right ones are picked by number, so whatever else it
    // holds is not read.
    const bool further = columns.choices.empty() && (headings[i] == Heading::Alternatives ||
                                                     (headings[i] == Heading::Blank && i > last));
    if (further) {
      columns.alternatives.push_back(i);
    } else {
      columns.unread.push_back(i);
    }
  }
  // Columns beyond the header's last, in a ragged file, are further answers too.
  if (columns.choices.empty()) columns.furtherFrom = headings.size();
  return columns;
}

// The separator a directive names, by word or as the character itself; nothing when it is neither,
// and the caller then finds one from the rows.
std::optional<char> separatorNamed(std::string_view name) {
  const std::string word = withSmallLetters(trimmedView(name));
  if (word == "tab" || word == "\\t") return '\t';
  if (word == "comma") return ',';
  if (word == "semicolon") return ';';
  if (word == "pipe") return '|';
  if (word == "colon") return ':';
  if (word == "space") return ' ';
  // Tests the name untrimmed, because a tab or a space given as itself would be trimmed away. A
  // quote or a line ending is refused, since those already have a meaning in CSV.
  if (name.size() == 1 && name[0] != '"' && name[0] != '\n' && name[0] != '\r') return name[0];
  return std::nullopt;
}

// Turns a column number counted from 1 into an index: "3" gives 2. Empty text, "0", a sign or more
// than three characters give NoField, and the length limit also keeps the sum from overflowing.
std::size_t columnNumber(std::string_view text) {
  std::size_t number = 0;
  text = trimmedView(text);
  if (text.empty() || text.size() > 3) return NoField;
  for (const char c : text) {
    if (c < '0' || c > '9') return NoField;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return number == 0 ? NoField : number - 1;
}

}  // namespace

// Takes one line at a time for as long as each is a directive. The length and the line count grow
// only once a line is accepted, so the first other line stays whole for the row reader, which also
// starts its line numbers from this count.
Directives readDirectives(std::string_view text) {
  Directives directives;
  for (;;) {
    const std::string_view rest = text.substr(directives.length);
    std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    // Counts the line's ending as well, with "\r\n" as one ending; the last line may have none.
    std::size_t next = end == std::string_view::npos ? rest.size() : end + 1;
    if (end != std::string_view::npos && rest[end] == '\r' && end + 1 < rest.size() &&
        rest[end + 1] == '\n') {
      ++next;
    }
    const std::string small = withSmallLetters(line);
    // Only the very first line can be this one, with exactly one byte after the "=".
    if (directives.lines == 0 && small.starts_with("sep=") && line.size() == 5) {
      directives.separator = separatorNamed(line.substr(4));
      // The limit on where the colon stands keeps a long sentence that starts with "#" and has a
      // colon later from being taken for a key.
      directives.notes.push_back("its first line, " + quoted(line) + ", says the separator");
    } else if (small.starts_with("#") && small.find(':') != std::string::npos &&
               small.find(':') < 20) {
      const std::size_t colon = small.find(':');
      const std::string key = small.substr(1, colon - 1);
      const std::string_view value = line.substr(colon + 1);
      if (key == "separator") {
        directives.separator = separatorNamed(value);
      } else if (key == "html") {
        directives.html = withSmallLetters(trimmedView(value)) == "true";
      } else if (key == "tags column") {
        directives.tagsColumn = columnNumber(value);
      } else if (key == "columns") {
        // Kept as written, for decideLayout to split with the separator, which may be named on a
        // later line.
        directives.columnNames = std::string(value);
      } else if (key == "notetype column" || key == "deck column" || key == "guid column") {
        // A value that is no column number adds NoField here, which leaveUnread passes over.
        directives.unread.push_back(columnNumber(value));
      } else if (key != "notetype" && key != "deck" && key != "tags" && key != "guid") {
        // Leaves the loop before the line is counted: "#1: who built the ark?" has the key "1", so
        // it and everything after it are read as rows.
        break;  // a question that happens to start with "#"
      }
      directives.flashcards = true;
    } else {
      break;
    }
    directives.length += next;
    ++directives.lines;
    if (next == 0 || directives.length >= text.size()) break;
  }
  if (directives.flashcards) {
    directives.notes.push_back(
        "its first " + std::to_string(directives.lines) +
        (directives.lines == 1 ? " line says" : " lines say") + " how a flashcard export is read" +
        (directives.html ? "; its fields are HTML, shown as plain text" : ""));
  }
  return directives;
}

namespace {

// The first rows of a file, copied, for what they say of its columns.
std::vector<std::vector<std::string>> firstRows(std::string_view text, char separator,
                                                std::size_t count) {
  // These rows are read again in full by the caller, whose own reader reports what is wrong with
  // them; notes kept here would appear twice.
  std::vector<FileNote> ignored;
  RowReader rows(text, separator, ignored, 1);
  Row row;
  std::vector<std::vector<std::string>> first;
  while (first.size() < count && rows.next(row)) {
    // The caller's loop skips the same rows before it counts. The two tests must stay alike, as
    // Layout's header index is compared with that count.
    if (rowIsEmpty(row) || row.unclosed) continue;
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < row.count; ++i) cells.emplace_back(trimmedView(row.fields[i].text));
    first.push_back(std::move(cells));
  }
  return first;
}

// Makes a Row of copied cells, so that headerColumns can read rows already looked at and the names
// from "#columns:" alike.
Row rowOf(const std::vector<std::string>& cells) {
  Row row;
  for (const std::string& cell : cells) {
    row.fields.emplace_back();
    row.fields.back().owned = cell;
  }
  // The views are set once all fields are in place, as adding a field could move the earlier
  // strings and leave their views dangling.
  for (Field& field : row.fields) field.text = field.owned;
  row.count = cells.size();
  return row;
}

// Short rows are common, so a cell past the end reads as empty. The view lasts only as long as the
// cells do.
std::string_view cellOf(const std::vector<std::string>& cells, std::size_t i) {
  return i < cells.size() ? std::string_view(cells[i]) : std::string_view();
}

// One to six digits, with one full stop allowed after them: "12" and "12." are numbers, "." and
// "1.5" are not.
bool isWholeNumber(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return !text.empty() && text.size() <= 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Counts spaces and adds one, so an empty text has one word and two spaces in a row count as two
// breaks. The cells passed in are trimmed already.
std::size_t wordCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
}

// Whether the rows are flashcards, a term and its definition each: two fields, the first never
// asking, the second much the longer.
bool areTermsAndDefinitions(const std::vector<std::vector<std::string>>& rows, std::size_t from) {
  std::size_t terms = 0;
  std::size_t definitions = 0;
  bool wordy = false;
  if (rows.size() <= from) return false;
  for (std::size_t r = from; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    // Any text in a third column means the rows hold more than pairs.
    for (std::size_t i = 2; i < cells.size(); ++i) {
      if (!cells[i].empty()) return false;
    }
    const std::string_view term = cellOf(cells, 0);
    const std::string_view definition = cellOf(cells, 1);
    if (term.empty() || definition.empty() || term.back() == '?') return false;
    terms += utf8CharacterCount(term);
    definitions += utf8CharacterCount(definition);
    wordy = wordy || wordCount(definition) >= 4;
  }
  // The lengths are compared over all rows together, so one short definition does not decide.
  // "Ark" with "the boat Noah built" passes: four words, and 19 characters against 3.
  return wordy && definitions >= 2 * terms;
}

// Whether a first row that names no column the game knows still reads as a header: short
// names, no question mark, above rows that all ask with one.
bool looksLikeHeader(const std::vector<std::vector<std::string>>& rows, std::size_t question) {
  // One question below the first row would prove little, so at least two are wanted.
  if (rows.size() < 3) return false;
  const auto& first = rows.front();
  if (first.size() < 2) return false;
  // A heading is a word or two without a digit, the question's one word.
  for (const std::string& cell : first) {
    if (cell.find_first_of("?0123456789") != std::string::npos || wordCount(cell) > 2 ||
        cell.size() > 30)
      return false;
  }
  if (wordCount(cellOf(first, question)) > 1) return false;
  std::size_t asking = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string_view text = cellOf(rows[r], question);
    // A row too short to have the question column counts as not asking, and one such row is enough
    // to say no.
    if (!text.empty() && text.back() == '?') ++asking;
  }
  // Every other row asks: a short question of the teacher's own is not taken for a header.
  return asking == rows.size() - 1;
}

// Lists columns as people count them: indexes 2, 3 and 4 give "3, 4 and 5".
std::string columnList(const std::vector<std::size_t>& columns) {
  std::string list;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) list += i + 1 == columns.size() ? " and " : ", ";
    list += std::to_string(columns[i] + 1);
  }
  return list;
}

// What --check says the columns were read as.
std::string columnsNote(const Columns& columns, const std::vector<std::string>& header) {
  std::string note = "columns read: " + std::to_string(columns.question + 1) + " question, ";
  if (!columns.choices.empty()) {
    note += columnList(columns.choices) + " its choices, " +
            std::to_string(columns.rightChoices + 1) + " the right choice's number";
  } else {
    note += std::to_string(columns.answer + 1) + " answer";
    if (columns.reference != NoField) {
      note += ", " + std::to_string(columns.reference + 1) + " reference";
    }
    // A copy, since the loop below shortens it. With alternatives 3 and 4 and furtherFrom 5, from
    // steps back to 4 and then 3, and the note says "4 on further answers". This relies on the
    // alternatives being in ascending order.
    std::vector<std::size_t> further = columns.alternatives;
    std::size_t from = columns.furtherFrom;
    // "4 on" says it for a header's further columns just before those beyond it.
    while (!further.empty() && from != NoField && further.back() + 1 == from) {
      from = further.back();
      further.pop_back();
    }
    if (!further.empty()) note += ", " + columnList(further) + " further answers";
    if (from != NoField) note += ", " + std::to_string(from + 1) + " on further answers";
  }
  if (!columns.unread.empty()) {
    note += "; not read: ";
    for (std::size_t i = 0; i < columns.unread.size(); ++i) {
      const std::size_t column = columns.unread[i];
      if (i > 0) note += ", ";
      note += std::to_string(column + 1);
      if (column < header.size() && !header[column].empty()) {
        note += " " + quoted(header[column]);
      } else if (column == columns.tags) {
        note += " (tags)";
      }
    }
  }
  return note;
}

// Takes a column away from the reference and the alternatives and lists it once as unread, in
// order for the note. furtherFrom needs no change, because the reader passes over unread columns
// beyond it. The question and answer columns are left alone.
void leaveUnread(Columns& columns, std::size_t column) {
  if (column == NoField) return;
  if (columns.reference == column) columns.reference = NoField;
  std::erase(columns.alternatives, column);
  if (std::find(columns.unread.begin(), columns.unread.end(), column) == columns.unread.end()) {
    columns.unread.push_back(column);
    std::sort(columns.unread.begin(), columns.unread.end());
  }
}

}  // namespace

Layout decideLayout(std::string_view text, char separator, const Directives& directives,
                    const CsvOptions& options) {
  // Enough rows to tell; a title and instructions above a template's header take a few.
  constexpr std::size_t RowsLookedAt = 40;
  // The header is sought in the first eight rows, so at most seven can stand above it.
  constexpr std::size_t RowsBeforeAHeader = 8;
  const std::vector<std::vector<std::string>> rows = firstRows(text, separator, RowsLookedAt);
  Layout layout;
  Columns& columns = layout.columns;
  std::vector<std::string> header;
  std::optional<Columns> named;
  // Names given by a directive come before any header row. If they do not make usable columns, the
  // rows are searched as if they had not been given.
  if (!directives.columnNames.empty()) {
    const auto names = firstRows(directives.columnNames, separator, 1);
    if (!names.empty()) {
      header = names.front();
      named = headerColumns(rowOf(header));
    }
  }
  if (!named) {
    for (std::size_t r = 0; r < rows.size() && r < RowsBeforeAHeader; ++r) {
      const std::optional<Columns> found = headerColumns(rowOf(rows[r]));
      // Only a multiple-choice template has rows (its title, its instructions) above its header.
      if (found && (r == 0 || !found->choices.empty())) {
        named = found;
        layout.header = r;
        header = rows[r];
        break;
      }
    }
  }
  if (named) {
    columns = *named;
    // Unset when the names came from "#columns:", as no row is then to be skipped.
    if (layout.header != NoField) {
      layout.notes.push_back(layout.header == 0
                                 ? "its first row is a header, and names the columns"
                                 : "its rows before its header row are a title and instructions, "
                                   "not questions");
    }
  } else if (directives.flashcards || areTermsAndDefinitions(rows, 0)) {
    // The second column is asked and the first is the answer. With no reference and no
    // furtherFrom, the fields after these two are not read.
    columns.question = 1;
    columns.answer = 0;
    columns.reference = NoField;
    columns.furtherFrom = NoField;
    layout.notes.push_back(
        "flashcards: the definition is asked and the term wanted (--columns 1,2 asks the term)");
  } else {
    // The first row is left out of the test because it may be a header. Checking for two rows
    // first keeps begin() + 1 within the list.
    const bool numbered =
        rows.size() >= 2 && std::all_of(rows.begin() + 1, rows.end(), [](const auto& cells) {
          return isWholeNumber(cellOf(cells, 0)) && !cellOf(cells, 1).empty();
        });
    if (numbered) {
      columns.question = 1;
      columns.answer = 2;
      columns.reference = 3;
      columns.furtherFrom = 4;
      columns.unread = {0};
      // With "1" and "2" below it, a first cell of "Item" is likely a heading; a first cell of "1"
      // makes the row a question like the others.
      layout.likelyHeader = !isWholeNumber(cellOf(rows.front(), 0));
      layout.notes.push_back("its first column numbers the questions");
    } else {
      layout.likelyHeader = looksLikeHeader(rows, 0);
    }
  }
  // Replaces the columns only. The header found above still stands, so the same first rows are
  // skipped whichever columns are chosen.
  if (options.columns) {
    const CsvColumns& chosen = *options.columns;
    Columns given;
    given.question = chosen.question;
    given.answer = chosen.answer;
    given.reference = chosen.reference;
    // Further answers start after the last chosen column. "--columns 2,4" gives question 1, answer
    // 3 and furtherFrom 4, with 0 and 2 unread. A missing reference counts as 0 here, as NoField
    // would win the maximum.
    given.furtherFrom = std::max({chosen.question, chosen.answer,
                                  chosen.reference == NoField ? 0 : chosen.reference}) +
                        1;
    for (std::size_t i = 0; i < given.furtherFrom; ++i) {
      if (i != given.question && i != given.answer && i != given.reference)
        given.unread.push_back(i);
    }
    given.html = columns.html;
    columns = given;
    layout.notes.push_back("--columns names the columns");
  }
  columns.html = directives.html;
  // Done after --columns is applied, so a column the file marks as tags is not shown as a
  // reference or taken as an answer, even when --columns names it as the reference.
  leaveUnread(columns, directives.tagsColumn);
  columns.tags = directives.tagsColumn;
  for (const std::size_t column : directives.unread) leaveUnread(columns, column);
  // Written last, as it describes the columns in their final state.
  layout.notes.push_back(columnsNote(columns, header));
  return layout;
}

}  // namespace csv

using namespace csv;

// Reads the value of --columns: two or three different column numbers, for question, answer and,
// if given, reference. "2,3" gives indexes 1 and 2 with no reference. One bad part refuses the
// whole text.
std::optional<CsvColumns> parseColumnNumbers(std::string_view text) {
  std::vector<std::size_t> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t column = columnNumber(part);
    // columnNumber allows spaces around a number, so they are refused here. An empty part, as in
    // "1,,2" or after a final comma, is refused too.
    if (column == NoField || part != trimmedView(part)) return std::nullopt;
    numbers.push_back(column);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (numbers.size() < 2 || numbers.size() > 3) return std::nullopt;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    for (std::size_t j = i + 1; j < numbers.size(); ++j) {
      if (numbers[i] == numbers[j]) return std::nullopt;
    }
  }
  return CsvColumns{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : NoColumn};
}
