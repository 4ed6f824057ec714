#include "questions/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "questions/answer_typing.h"
#include "questions/file_text.h"
#include "questions/html_text.h"
#include "questions/letter_case.h"
#include "text/cell_characters.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

constexpr char Quote = '"';
constexpr std::size_t NoField = NoColumn;

// Which field of a row holds what, and what --check says of it.
struct Columns {
  std::size_t question = 0;
  std::size_t answer = 1;
  std::size_t reference = 2;
  std::vector<std::size_t> alternatives;  // with `furtherFrom`, further right answers
  std::size_t furtherFrom = 3;            // every field from here on is a further right answer
  std::vector<std::size_t> unread;        // fields never read (tags, numbers, notes)
  std::vector<std::size_t> choices;       // a multiple-choice template's answers 1 to N
  std::size_t rightChoices = NoField;     // its column of the right answers' numbers
  std::size_t tags = NoField;             // a flashcard export's tags, never shown
  bool html = false;                      // the fields are HTML, made plain
  bool fromHeader = false;
};

// A field's text: a view of the file's own text for an unquoted field (the common case, read
// without a copy), or of `owned` for a quoted or normalised one.
struct Field {
  std::string_view text;
  std::string owned;
  bool quoted = false;
  bool plain = false;  // printable ASCII only: no normalising and no tab to make a space
  int line = 0;        // where it begins
};

struct Row {
  std::vector<Field> fields;  // the first `count` are this row's
  std::size_t count = 0;
  int line = 0;
  bool unclosed = false;  // its last field's quote runs to the end of the file
};

// Splits the text into rows of fields, noting broken quoting on the way.
class RowReader {
 public:
  RowReader(std::string_view text, char separator, std::vector<FileNote>& errors, int firstLine)
      : text_(text), errors_(errors), separator_(separator), line_(firstLine) {}

  // Reads the next row into `row`, whose fields keep their storage from row to row.
  bool next(Row& row) {
    if (at_ >= text_.size()) return false;
    row.count = 0;
    row.line = line_;
    row.unclosed = false;
    unclosed_ = &row.unclosed;
    for (;;) {
      if (row.count == row.fields.size()) row.fields.emplace_back();
      Field& field = row.fields[row.count++];
      field.owned.clear();
      field.quoted = false;
      field.line = line_;
      if (!readField(field)) break;
    }
    // Only now that the row's fields stay where they are: a view of a field's own text.
    for (std::size_t i = 0; i < row.count; ++i) {
      if (row.fields[i].quoted) row.fields[i].text = row.fields[i].owned;
    }
    return true;
  }

 private:
  // Takes a line end at the reading position, if there is one.
  bool takeLineEnd() {
    if (at_ >= text_.size()) return true;
    if (text_[at_] == '\n') {
      ++at_;
    } else if (text_[at_] == '\r') {
      ++at_;
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  // The end of the unquoted text from the reading position: the next separator or line end;
  // `plain` says whether the text is all printable ASCII, as most of a file is.
  std::size_t unquotedEnd(bool& plain) const {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t end = at_ + printableAsciiPrefixBefore(text_.substr(at_), separator_);
    plain = true;
    for (; end < size; ++end) {
      const auto c = static_cast<unsigned char>(data[end]);
      if (c == static_cast<unsigned char>(separator_) || c == '\n' || c == '\r') break;
      if (c < 0x20 || c >= 0x7F) plain = false;
    }
    return end;
  }

  // Reads one field; true when another field of the same row follows.
  bool readField(Field& field) {
    if (at_ < text_.size() && text_[at_] == Quote) {
      field.quoted = true;
      field.plain = false;
      return readQuotedField(field.owned);
    }
    // An unquoted field runs to the next separator or line end, taken in one piece.
    const std::size_t end = unquotedEnd(field.plain);
    field.text = text_.substr(at_, end - at_);
    at_ = end;
    return endOfField();
  }

  // After a field: true when another of the same row follows.
  bool endOfField() {
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    takeLineEnd();
    return false;
  }

  bool readQuotedField(std::string& out) {
    const int opened = line_;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) {
        errors_.push_back({opened, "a quote that is never closed"});
        *unclosed_ = true;
        return false;
      }
      const char c = text_[at_];
      if (c == Quote) {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == Quote) {
          out += Quote;
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
        ++line_;
      }
      out += c;
      ++at_;
    }
    // After the closing quote: the field ends. Anything else is kept as part of it, and noted.
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    if (takeLineEnd()) return false;
    errors_.push_back({line_,
                       "text after a closing quote; a quote inside a quoted field is "
                       "written twice (\"\")"});
    if (at_ < text_.size() && text_[at_] == Quote) return readQuotedField(out);
    bool plain = false;
    const std::size_t end = unquotedEnd(plain);
    out.append(text_.substr(at_, end - at_));
    at_ = end;
    return endOfField();
  }

  std::string_view text_;
  std::vector<FileNote>& errors_;
  char separator_;
  std::size_t at_ = 0;
  int line_;
  bool* unclosed_ = nullptr;
};

// memchr finds a byte many at a time, where a loop over the bytes takes them one by one.
std::size_t lineFeeds(std::string_view text) {
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

// Spaces and tabs, tested directly: find_first_not_of looks each character up in its set.
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// A loop of its own: most texts end the test at their first character.
bool isBlank(std::string_view text) {
  for (const char c : text) {
    if (!isSpaceOrTab(c)) return false;
  }
  return true;
}

bool rowIsEmpty(const Row& row) {
  for (std::size_t i = 0; i < row.count; ++i) {
    if (!isBlank(row.fields[i].text)) return false;
  }
  return true;
}

// The text on one line (tabs and line ends made spaces), in `buffer` only when it needs changing.
std::string_view oneLine(const Field* field, std::string& buffer) {
  if (field == nullptr) return {};
  const std::string_view text = field->text;
  if (field->plain) return text;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') {
      buffer = onOneLine(text);
      return buffer;
    }
  }
  return text;
}

std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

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
  Blank,
  Other,  // a column the header names something else
};

// What a heading cell says once its letter case, its notes ("- max 120 characters", "(sec)")
// and its final colon or full stop are set aside.
std::string headingWords(std::string_view cell) {
  std::string words = withSmallLetters(trimmedView(cell));
  for (const std::string_view cut : {" - ", " \xE2\x80\x93 ", "(", " \xE2\x80\x94 "}) {
    const std::size_t at = words.find(cut);
    if (at != std::string::npos && at > 0) words.erase(at);
  }
  words = trimmed(words);
  while (words.size() > 1 && (words.back() == ':' || words.back() == '*')) words.pop_back();
  return words;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The headings a teacher's spreadsheet uses, in the languages of the teachers likely to write
// one; a column named otherwise is named something else, and not read.
Heading headingOf(std::string_view cell) {
  if (isBlank(cell)) return Heading::Blank;
  const std::string word = headingWords(cell);
  if (isOneOf(word, {"question", "questions", "q", "question text", "frage", "fragen", "pregunta",
                     "preguntas", "domanda", "vraag", "pergunta", "prompt"})) {
    return Heading::Question;
  }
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
  if (word.size() == 8 && word.starts_with("answer ") && word[7] >= '1' && word[7] <= '9') {
    return Heading::Choice;
  }
  if (word.starts_with("correct answer")) return Heading::RightChoice;
  return Heading::Other;
}

std::vector<Heading> headingsOf(const Row& row) {
  std::vector<Heading> headings;
  for (std::size_t i = 0; i < row.count; ++i) headings.push_back(headingOf(row.fields[i].text));
  return headings;
}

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
  if (columns.choices.size() >= 2) {
    columns.rightChoices = onlyColumn(headings, Heading::RightChoice);
    if (columns.rightChoices >= headings.size()) columns.rightChoices = answer;
    if (question >= headings.size() || columns.rightChoices >= headings.size()) return std::nullopt;
    answer = columns.rightChoices;
  } else {
    columns.choices.clear();
    if (answer == NoField) answer = onlyColumn(headings, Heading::RightChoice);
    // Flashcards: the definition is asked and the term, the shorter, is typed.
    if (question == NoField && definition < headings.size()) question = definition;
    if (answer == NoField && term < headings.size()) answer = term;
  }
  if (question >= headings.size() || answer >= headings.size()) return std::nullopt;
  // "Q,a,r" is a question: a column named otherwise is only taken beside headings in words.
  const bool letters = headingWords(row.fields[question].text).size() == 1 ||
                       headingWords(row.fields[answer].text).size() == 1;
  if (letters && std::find(headings.begin(), headings.end(), Heading::Other) != headings.end()) {
    return std::nullopt;
  }
  columns.question = question;
  columns.answer = answer;
  columns.reference = onlyColumn(headings, Heading::Reference);
  if (columns.reference >= headings.size()) columns.reference = NoField;
  std::size_t last = std::max(question, answer);
  if (columns.reference != NoField) last = std::max(last, columns.reference);
  for (const std::size_t i : columns.choices) last = std::max(last, i);
  columns.furtherFrom = NoField;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (i == question || i == answer || i == columns.reference) continue;
    if (std::find(columns.choices.begin(), columns.choices.end(), i) != columns.choices.end())
      continue;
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

std::string_view fieldText(const Row& row, std::size_t field) {
  return field < row.count ? std::string_view(row.fields[field].text) : std::string_view();
}

const Field* fieldAt(const Row& row, std::size_t field) {
  return field < row.count ? &row.fields[field] : nullptr;
}

// Keeps one answer, trimmed of the spaces around it (a spreadsheet's stray space would make a
// question nobody can win); false when it can never be typed.
bool keepAnswer(const Field& field, QuestionFileReading& reading) {
  const std::string_view answer = trimmedView(field.text);
  if (answer.size() != field.text.size()) {
    reading.warnings.push_back(
        {field.line, "the spaces around the answer " + quoted(field.text) + " are left out"});
  }
  // Printable ASCII that fits the answer line, without a space in front, can always be typed.
  const bool typeable =
      field.plain && answer.size() <= static_cast<std::size_t>(LineBufferCapacity);
  if (!typeable) {
    if (const auto why = whyNeverTyped(answer)) {
      reading.errors.push_back(
          {field.line, "the answer " + quoted(answer) + " can never be typed: " + *why});
      return false;
    }
  }
  QuestionList& list = reading.list;
  list.answers.push_back({keepText(list, answer), {}, FullMarks});
  return true;
}

bool isReadElsewhere(const Columns& columns, std::size_t i) {
  return i == columns.question || i == columns.answer || i == columns.reference ||
         std::find(columns.unread.begin(), columns.unread.end(), i) != columns.unread.end() ||
         std::find(columns.alternatives.begin(), columns.alternatives.end(), i) !=
             columns.alternatives.end();
}

// Keeps the row's answers, noting those that can never be typed; false when none can.
bool keepAnswers(const Row& row, const Columns& columns, QuestionFileReading& reading) {
  bool kept = keepAnswer(row.fields[columns.answer], reading);
  auto further = [&](std::size_t i) {
    const Field& field = row.fields[i];
    if (isBlank(field.text)) return;  // a spreadsheet's ragged row
    kept = keepAnswer(field, reading) || kept;
  };
  for (const std::size_t i : columns.alternatives) {
    if (i < row.count) further(i);
  }
  for (std::size_t i = columns.furtherFrom; i < row.count; ++i) {
    if (!isReadElsewhere(columns, i)) further(i);
  }
  return kept;
}

// The numbers in a multiple-choice template's column of right answers: "2", "1,3" or "1 3".
std::vector<std::size_t> choiceNumbers(std::string_view text, bool& readable) {
  std::vector<std::size_t> numbers;
  readable = true;
  std::size_t number = 0;
  bool inNumber = false;
  for (const char c : std::string(text) + ",") {
    if (c >= '0' && c <= '9') {
      number = number * 10 + static_cast<std::size_t>(c - '0');
      inNumber = true;
      if (number > 99) readable = false;
    } else if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      if (inNumber) numbers.push_back(number);
      number = 0;
      inNumber = false;
    } else {
      readable = false;
    }
  }
  return numbers;
}

// A row of a multiple-choice template: the question, its answers 1 to N, and the numbers of the
// right ones.
void readChoiceRow(const Row& row, const Columns& columns, QuestionFileReading& reading) {
  std::string buffer;
  const std::string_view asked =
      withoutFinalQuestionMark(oneLine(fieldAt(row, columns.question), buffer));
  if (isBlank(asked)) {
    reading.errors.push_back({row.line, "a row without a question"});
    return;
  }
  std::vector<std::pair<std::size_t, std::string>> choices;  // its number, its text
  for (std::size_t n = 0; n < columns.choices.size(); ++n) {
    std::string choiceBuffer;
    const std::string_view text =
        trimmedView(oneLine(fieldAt(row, columns.choices[n]), choiceBuffer));
    if (!text.empty()) choices.emplace_back(n + 1, std::string(text));
  }
  bool readable = true;
  const std::vector<std::size_t> right =
      choiceNumbers(fieldText(row, columns.rightChoices), readable);
  if (!readable || right.empty()) {
    reading.errors.push_back(
        {row.line, "the right answer's number " + quoted(fieldText(row, columns.rightChoices)) +
                       " is not a number from 1 to " + std::to_string(columns.choices.size())});
    return;
  }
  for (const std::size_t number : right) {
    if (std::none_of(choices.begin(), choices.end(),
                     [&](const auto& c) { return c.first == number; })) {
      reading.errors.push_back({row.line, "the right answer's number " + std::to_string(number) +
                                              " names no answer of the row"});
      return;
    }
  }
  if (choices.size() < 2) {
    reading.leftOut.push_back({row.line, "a multiple-choice question with fewer than two choices"});
    return;
  }
  if (right.size() > 1) {
    reading.leftOut.push_back({row.line, "a multiple-choice question with several right choices"});
    return;
  }
  QuestionList& list = reading.list;
  ListedQuestion question;
  question.line = row.line;
  question.judging = Judging::Choice;
  question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
  std::string shown;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const bool isRight = choices[i].first == right.front();
    if (isRight) shown = std::string(1, static_cast<char>('a' + i)) + ") " + choices[i].second;
    list.answers.push_back({keepText(list, choices[i].second),
                            {},
                            static_cast<std::uint8_t>(isRight ? FullMarks : 0)});
  }
  question.answerCount = static_cast<std::uint32_t>(choices.size());
  question.shownAnswer = keepText(list, shown);
  question.question = keepText(list, asked);
  list.questions.push_back(question);
}

void readRow(const Row& row, const Columns& columns, char separator, QuestionFileReading& reading) {
  if (!columns.choices.empty()) {
    readChoiceRow(row, columns, reading);
    return;
  }
  std::string buffer;
  const std::string_view text = oneLine(fieldAt(row, columns.question), buffer);
  const std::string_view asked = withoutFinalQuestionMark(text);
  if (isBlank(asked)) {
    reading.errors.push_back({row.line, "a row without a question"});
    return;
  }
  if (isBlank(fieldText(row, columns.answer))) {
    std::string what = "a row without an answer";
    if (row.count == 1 && separator != ';' && text.find(';') != std::string::npos) {
      what += "; the fields of this file are separated by " +
              std::string(separatorName(separator)) + ", as its first row's are";
    }
    reading.errors.push_back({row.line, what});
    return;
  }
  QuestionList& list = reading.list;
  ListedQuestion question;
  question.line = row.line;
  question.judging = Judging::Exact;
  question.firstAnswer = static_cast<std::uint32_t>(list.answers.size());
  if (!keepAnswers(row, columns, reading)) {
    list.answers.resize(question.firstAnswer);
    return;
  }
  question.answerCount = static_cast<std::uint32_t>(list.answers.size() - question.firstAnswer);
  question.shownAnswer = list.answers[question.firstAnswer].text;
  question.question = keepText(list, asked);
  // A reference of nothing but spaces cites nothing.
  if (!isBlank(fieldText(row, columns.reference))) {
    std::string referenceBuffer;
    question.reference = keepText(list, oneLine(fieldAt(row, columns.reference), referenceBuffer));
  }
  list.questions.push_back(question);
}

// The lines a file may start with to say how it is read: a spreadsheet's "sep=;", and a
// flashcard program's "#separator:tab", "#html:true", "#columns:...", "#tags column:3" and the
// like.
struct Directives {
  std::size_t length = 0;  // the bytes they take
  int lines = 0;
  std::optional<char> separator;
  bool flashcards = false;  // "#" lines: a flashcard export, a term and its definition a row
  bool html = false;
  std::size_t tagsColumn = NoField;
  std::vector<std::size_t> unread;  // its note type, deck and id columns
  std::string columnNames;          // "#columns:", separated as the rows are
  std::vector<std::string> notes;   // what --check says of them
};

std::optional<char> separatorNamed(std::string_view name) {
  const std::string word = withSmallLetters(trimmedView(name));
  if (word == "tab" || word == "\\t") return '\t';
  if (word == "comma") return ',';
  if (word == "semicolon") return ';';
  if (word == "pipe") return '|';
  if (word == "colon") return ':';
  if (word == "space") return ' ';
  if (name.size() == 1 && name[0] != '"' && name[0] != '\n' && name[0] != '\r') return name[0];
  return std::nullopt;
}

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

Directives readDirectives(std::string_view text) {
  Directives directives;
  for (;;) {
    const std::string_view rest = text.substr(directives.length);
    std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    std::size_t next = end == std::string_view::npos ? rest.size() : end + 1;
    if (end != std::string_view::npos && rest[end] == '\r' && end + 1 < rest.size() &&
        rest[end + 1] == '\n') {
      ++next;
    }
    const std::string small = withSmallLetters(line);
    if (directives.lines == 0 && small.starts_with("sep=") && line.size() == 5) {
      directives.separator = separatorNamed(line.substr(4));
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
        directives.columnNames = std::string(value);
      } else if (key == "notetype column" || key == "deck column" || key == "guid column") {
        directives.unread.push_back(columnNumber(value));
      } else if (key != "notetype" && key != "deck" && key != "tags" && key != "guid") {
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

// The first rows of a file, copied, for what they say of its columns.
std::vector<std::vector<std::string>> firstRows(std::string_view text, char separator,
                                                std::size_t count) {
  std::vector<FileNote> ignored;
  RowReader rows(text, separator, ignored, 1);
  Row row;
  std::vector<std::vector<std::string>> first;
  while (first.size() < count && rows.next(row)) {
    if (rowIsEmpty(row) || row.unclosed) continue;
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < row.count; ++i) cells.emplace_back(trimmedView(row.fields[i].text));
    first.push_back(std::move(cells));
  }
  return first;
}

Row rowOf(const std::vector<std::string>& cells) {
  Row row;
  for (const std::string& cell : cells) {
    row.fields.emplace_back();
    row.fields.back().owned = cell;
  }
  for (Field& field : row.fields) field.text = field.owned;
  row.count = cells.size();
  return row;
}

std::string_view cellOf(const std::vector<std::string>& cells, std::size_t i) {
  return i < cells.size() ? std::string_view(cells[i]) : std::string_view();
}

bool isWholeNumber(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return !text.empty() && text.size() <= 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
  return wordy && definitions >= 2 * terms;
}

// Whether a first row that names no column the game knows still reads as a header: short
// names, no question mark, above rows that ask with one.
bool looksLikeHeader(const std::vector<std::vector<std::string>>& rows, std::size_t question) {
  if (rows.size() < 3) return false;
  const auto& first = rows.front();
  if (first.size() < 2) return false;
  for (const std::string& cell : first) {
    if (cell.find('?') != std::string::npos || wordCount(cell) > 3 || cell.size() > 30)
      return false;
  }
  std::size_t asking = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string_view text = cellOf(rows[r], question);
    if (!text.empty() && text.back() == '?') ++asking;
  }
  return 2 * asking >= rows.size() - 1;
}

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

// How the file's columns are read: --columns, a header row, a numbering column, flashcards or
// the question, answer, reference order; `header` is the index of its header row among the
// first rows, if it has one, and `likelyHeader` is set when its first row reads as one.
struct Layout {
  Columns columns;
  std::size_t header = NoField;
  bool likelyHeader = false;
  std::vector<std::string> notes;
};

void leaveUnread(Columns& columns, std::size_t column) {
  if (column == NoField) return;
  if (columns.reference == column) columns.reference = NoField;
  std::erase(columns.alternatives, column);
  if (std::find(columns.unread.begin(), columns.unread.end(), column) == columns.unread.end()) {
    columns.unread.push_back(column);
    std::sort(columns.unread.begin(), columns.unread.end());
  }
}

Layout decideLayout(std::string_view text, char separator, const Directives& directives,
                    const CsvOptions& options) {
  // Enough rows to tell; a title and instructions above a template's header take a few.
  constexpr std::size_t RowsLookedAt = 40;
  constexpr std::size_t RowsBeforeAHeader = 8;
  const std::vector<std::vector<std::string>> rows = firstRows(text, separator, RowsLookedAt);
  Layout layout;
  Columns& columns = layout.columns;
  std::vector<std::string> header;
  std::optional<Columns> named;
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
    if (layout.header != NoField) {
      layout.notes.push_back(layout.header == 0
                                 ? "its first row is a header, and names the columns"
                                 : "its rows before its header row are a title and instructions, "
                                   "not questions");
    }
  } else if (directives.flashcards || areTermsAndDefinitions(rows, 0)) {
    columns.question = 1;
    columns.answer = 0;
    columns.reference = NoField;
    columns.furtherFrom = NoField;
    layout.notes.push_back(
        "flashcards: the definition is asked and the term wanted (--columns 1,2 asks the term)");
  } else {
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
      layout.likelyHeader = !isWholeNumber(cellOf(rows.front(), 0));
      layout.notes.push_back("its first column numbers the questions");
    } else {
      layout.likelyHeader = looksLikeHeader(rows, 0);
    }
  }
  if (options.columns) {
    const CsvColumns& chosen = *options.columns;
    Columns given;
    given.question = chosen.question;
    given.answer = chosen.answer;
    given.reference = chosen.reference;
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
  leaveUnread(columns, directives.tagsColumn);
  columns.tags = directives.tagsColumn;
  for (const std::size_t column : directives.unread) leaveUnread(columns, column);
  layout.notes.push_back(columnsNote(columns, header));
  return layout;
}

}  // namespace

std::optional<CsvColumns> parseColumnNumbers(std::string_view text) {
  std::vector<std::size_t> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t column = columnNumber(part);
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

QuestionFileReading readCsvQuestions(std::string_view text, std::shared_ptr<const void> textOwner,
                                     const CsvOptions& options) {
  QuestionFileReading reading;
  if (textOwner) keepFileBytes(reading.list, text, std::move(textOwner));
  const std::string_view marked = text;  // findSeparator takes the mark off itself
  text = withoutByteOrderMark(text);
  findUnshowableText(text, reading.errors);
  const Directives directives = readDirectives(text);
  const std::string_view rowsText = text.substr(directives.length);
  const char separator = directives.separator     ? *directives.separator
                         : directives.length == 0 ? findSeparator(marked)
                                                  : findSeparator(rowsText);
  // Copied, the questions' texts take about what the file does; left in the file's bytes, the
  // few that change take little.
  if (reading.list.fileBytes.empty()) reading.list.texts.reserve(text.size());
  // A question a line, about: the lists grow without copying themselves over and over.
  const std::size_t lines = lineFeeds(text) + 1;
  reading.list.questions.reserve(lines);
  reading.list.answers.reserve(2 * lines);  // an answer and a further one, often
  reading.separatorName = separatorName(separator);
  Layout layout = decideLayout(rowsText, separator, directives, options);
  reading.layoutNotes = directives.notes;
  reading.layoutNotes.insert(reading.layoutNotes.end(), layout.notes.begin(), layout.notes.end());
  const Columns& columns = layout.columns;
  RowReader rows(rowsText, separator, reading.errors, directives.lines + 1);
  Row row;
  std::size_t ordinal = 0;  // of the rows that are not empty
  while (rows.next(row)) {
    if (rowIsEmpty(row) || row.unclosed) continue;
    const std::size_t at = ordinal++;
    if (layout.header != NoField && at <= layout.header) continue;
    if (at == 0 && layout.likelyHeader) {
      reading.leftOut.push_back(
          {row.line,
           "a likely header row, which names its columns in words the game does not "
           "know; --columns says which column holds what"});
      continue;
    }
    // A file saved decomposed (macOS) reads as the same text typed. Field by field, after the
    // split: U+037E, the Greek question mark, is a semicolon in Form C, and no separator.
    for (std::size_t i = 0; i < row.count; ++i) {
      Field& field = row.fields[i];
      if (columns.html && field.text.find_first_of("<&") != std::string_view::npos) {
        field.owned = plainTextOfHtml(field.text).text;
        field.text = field.owned;
        field.plain = false;
      }
      if (!field.plain && !isSurelyNfc(field.text)) {
        field.owned = toNfc(field.text);
        field.text = field.owned;
      }
    }
    readRow(row, columns, separator, reading);
  }
  return reading;
}
