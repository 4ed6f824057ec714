/*
 * Feeds small CSV texts to the question reader and compares a description of what it read, line by
 * line, with literal expectations. The table tests hand their texts to describedBothWays through a
 * two-argument reader and expect the questions first, then errors, left-out rows and warnings,
 * with the line numbers of the text. Other tests look straight into the reading: where its texts
 * are stored, which separator was found and what the layout notes say. Column lists such as
 * "2,4,5" pass through parseColumnNumbers into CsvOptions. The notes are compared word for word,
 * so a change to their wording or order must be made here too.
 */
#include "questions/csv_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/questions/reading_text.h"

namespace {

// The reader with its options left as they are, as a function of the text and its owner.
QuestionFileReading readCsv(std::string_view text, std::shared_ptr<const void> owner) {
  // readCsvQuestions also accepts CsvOptions, so this wrapper gives describedBothWays a callable
  // with just the two arguments it passes on. The move hands over this function's own share in the
  // owner.
  return readCsvQuestions(text, std::move(owner));
}

using Lines = std::vector<std::string>;

// One row of a table test. The text is a std::string because one case builds an answer of 256
// letters at run time; the expected lines must stand in the order in which the description gives
// them.
struct CsvCase {
  const char* what;
  std::string text;
  Lines read;
};

// Without a header, the fields are question, answer, reference and then further answers, except
// that a leading column of row numbers is passed over. A header can reorder the columns and
// decides which of the others count: under "question,answer,notes," the row "Q,a,n,b" accepts a
// and b, because n stands under a name that is no answer column while b stands under an empty one.
TEST(CsvBankReader, ReadsRowsAsQuestions) {
  const CsvCase cases[] = {
      {"three fields",
       "Where was Ruth from,Moab,Ruth 1:4\n",
       {"1 Where was Ruth from | Moab | Ruth 1:4 | exact: Moab"}},
      {"no line end at the end, CR LF between",
       "Q1,a1,r1\r\nQ2,a2,r2",
       {"1 Q1 | a1 | r1 | exact: a1", "2 Q2 | a2 | r2 | exact: a2"}},
      {"a byte-order mark and a header in any case",
       "\xEF\xBB\xBFQuestion,ANSWER,reference\nQ,a,r\n",
       {"2 Q | a | r | exact: a"}},
      {"a header only first",
       "Q,a,r\nquestion,answer,reference\n",
       {"1 Q | a | r | exact: a", "2 question | answer | reference | exact: answer"}},
      {"empty and blank rows skipped, lines still counted",
       "\n,,\n  ,\t\nQ,a,r\n\n",
       {"4 Q | a | r | exact: a"}},
      {"the reference empty, missing or blank",
       "Q1,a,\nQ2,a\nQ3,a,  \n",
       {"1 Q1 | a |  | exact: a", "2 Q2 | a |  | exact: a", "3 Q3 | a |  | exact: a"}},
      {"further answers, empty ones of a ragged row skipped",
       "Q,Moab,Ruth 1:4,moab,,Moabite,,\n",
       {"1 Q | Moab | Ruth 1:4 | exact: Moab moab Moabite"}},
      {"quotes: commas, doubled quotes, line ends shown as spaces",
       "\"Who said \"\"where you go, I will go\"\"\",Ruth,\"Ruth\n1:16\"\nQ2,a,r\n",
       {"1 Who said \"where you go, I will go\" | Ruth | Ruth 1:16 | exact: Ruth",
        "3 Q2 | a | r | exact: a"}},
      {"spaces kept, and UTF-8",
       "Qui était \xC3\x89sa\xC3\xBC ,\xC3\x89sa\xC3\xBC,Gen 25 \n",
       {"1 Qui était \xC3\x89sa\xC3\xBC  | \xC3\x89sa\xC3\xBC | Gen 25  | exact: "
        "\xC3\x89sa\xC3\xBC"}},
      {"a quote inside an unquoted field is a character",
       "He said \"go\",go,r\n",
       {"1 He said \"go\" | go | r | exact: go"}},
      {"a lone CR ends a row",
       "Q1,a,r\rQ2,b,r\r",
       {"1 Q1 | a | r | exact: a", "2 Q2 | b | r | exact: b"}},
      {"tabs in a question shown as spaces", "Q\tx,a,r\n", {"1 Q x | a | r | exact: a"}},
      {"semicolons, a header and CR LF, as a spreadsheet in most of Europe saves",
       "Question;Answer;Reference\r\nWho, of all, went with Naomi;Ruth;Ruth 1:16\r\n",
       {"2 Who, of all, went with Naomi | Ruth | Ruth 1:16 | exact: Ruth"}},
      {"tabs", "Q\ta\tr\tb\n", {"1 Q | a | r | exact: a b"}},
      {"the first record decides, outside quotes",
       "\"a;b;c\",x,r\nQ,y\n",
       {"1 a;b;c | x | r | exact: x", "2 Q | y |  | exact: y"}},
      {"a header in its own order, with alternatives",
       "ANSWER,q,Alternatives,bible reference,alternatives\nRuth,Who,ruth,Ruth 1:4,Rut\n",
       {"2 Who | Ruth | Ruth 1:4 | exact: Ruth ruth Rut"}},
      {"the short header words", "q,a\nWho,Ruth\n", {"2 Who | Ruth |  | exact: Ruth"}},
      {"a first row of single letters and another word is a question",
       "q,a,notes\n",
       {"1 q | a | notes | exact: a"}},
      {"a column the header names otherwise is not read, one it leaves unnamed is",
       "question,answer,notes,\nQ,a,n,b\n",
       {"2 Q | a |  | exact: a b"}},
      {"every column after a header's reference holds further answers",
       "Question,Answer,Reference,\nHow many,2,Ruth 1:1,two\nQ,a,r,b,c\n",
       {"2 How many | 2 | Ruth 1:1 | exact: 2 two", "3 Q | a | r | exact: a b c"}},
      {"headings in other languages and words",
       "Frage;Antwort;Bibelstelle\nWer?;Ruth;Rut 1\n",
       {"2 Wer | Ruth | Rut 1 | exact: Ruth"}},
      {"a correct answer and a Bible verse",
       "Question,Correct Answer,Bible Verse\nWho,Ruth,Ruth 1:4\n",
       {"2 Who | Ruth | Ruth 1:4 | exact: Ruth"}},
      {"a number column, named or not",
       "No.,Question,Answer,Reference\n1,Who,Ruth,Ruth 1:4\n",
       {"2 Who | Ruth | Ruth 1:4 | exact: Ruth"}},
      {"a number column without a header",
       "1,Who?,Ruth,Ruth 1:4\n2,Whom?,Boaz,Ruth 4\n",
       {"1 Who | Ruth | Ruth 1:4 | exact: Ruth", "2 Whom | Boaz | Ruth 4 | exact: Boaz"}},
      {"a first row that reads as a header in words the game does not know",
       "Vraagje,Antwoordje,Plaats\nWho?,Ruth,Ruth 1:4\nWhom?,Boaz,Ruth 4\n",
       {"2 Who | Ruth | Ruth 1:4 | exact: Ruth", "3 Whom | Boaz | Ruth 4 | exact: Boaz",
        "1 left out: a likely header row, which names its columns in words the game does not "
        "know; --columns says which column holds what"}},
      {"a short first question among questions that ask with a mark is still a question",
       "Who gleaned,Ruth,Chapter two\nWho?,Ruth,Ruth 1:4\nWhom?,Boaz,Ruth 4\n",
       {"1 Who gleaned | Ruth | Chapter two | exact: Ruth", "2 Who | Ruth | Ruth 1:4 | exact: Ruth",
        "3 Whom | Boaz | Ruth 4 | exact: Boaz"}},
      {"a spreadsheet's sep= line",
       "sep=;\nWho, then;Ruth;Ruth 1:4\n",
       {"2 Who, then | Ruth | Ruth 1:4 | exact: Ruth"}},
      {"spaces around an answer left out, and said",
       "Q,Moab ,r,\t moab\n",
       {"1 Q | Moab | r | exact: Moab moab",
        "1 warning: the spaces around the answer \"Moab \" are left out",
        "1 warning: the spaces around the answer \"\\x09 moab\" are left out"}},
      {"a final question mark left to the answer line",
       "Who? ,a,r\nWhy ?,b,r\nIs it ? or !,c,r\n",
       {"1 Who | a | r | exact: a", "2 Why | b | r | exact: b",
        "3 Is it ? or ! | c | r | exact: c"}},
  };
  // EXPECT lets the later cases run after a mismatch. All of them fail at this same line, so the
  // streamed name is what tells them apart.
  for (const CsvCase& c : cases) EXPECT_EQ(describedBothWays(readCsv, c.text), c.read) << c.what;
}

// A question's texts are spans that point either into the file's bytes or into the list's own
// texts. Trimming only narrows a span, so the answer "a " can stay in the file; undoing a doubled
// quote changes the characters and needs a stored copy.
TEST(CsvBankReader, CopiesOnlyTheTextsThatChange) {
  const std::string text = "Q,a ,r\n\"Q\"\"2\",b,r\n";
  // The text is a local that outlives the reading, so the owner here has nothing to keep alive and
  // can be a pointer to anything.
  const QuestionFileReading reading = readCsvQuestions(text, std::make_shared<int>(0));
  // ASSERT, because the lines below index the first two questions.
  ASSERT_EQ(reading.list.questions.size(), 2u);
  // InFileBytes is a flag kept within the offset itself, so it has to be masked out to learn which
  // of the two buffers a span refers to.
  const auto inFile = [](TextSpan span) { return (span.offset & InFileBytes) != 0; };
  const ListedQuestion& plain = reading.list.questions[0];
  EXPECT_TRUE(inFile(plain.question) && inFile(plain.shownAnswer) && inFile(plain.reference));
  // The raw field is "Q""2" with its outer quotes. No stretch of the file reads Q"2, so this
  // question cannot be a span of it.
  EXPECT_FALSE(inFile(reading.list.questions[1].question));
  EXPECT_EQ(reading.list.texts, "Q\"2");  // unquoted, the only text that changed
}

TEST(CsvBankReader, FindsTheSeparatorInTheFirstRecord) {
  EXPECT_EQ(findSeparator("Q,a,r\n"), ',');
  EXPECT_EQ(findSeparator("\n\nQ;a;r\nQ,a,r,s,t\n"), ';');
  EXPECT_EQ(findSeparator("Q\ta\tr"), '\t');
  // One comma against two semicolons: a comma within the question's own words does not make it the
  // separator.
  EXPECT_EQ(findSeparator("Who, truly;Adam;Gen 2\n"), ';');
  // The doubled quote does not end the quoted field, so both semicolons are inside it and the
  // single comma after it is left to decide.
  EXPECT_EQ(findSeparator("\"Q;\"\"a;\",b\n"), ',');  // the semicolons are quoted
  // With no separator at all, or no text, the answer is a comma, so callers get a usable value in
  // either case.
  EXPECT_EQ(findSeparator("nothing\n"), ',');
  EXPECT_EQ(findSeparator(""), ',');
  EXPECT_EQ(readCsvQuestions("Q;a\n").separatorName, "semicolons");
}

TEST(CsvBankReader, NotesEveryBrokenRowByItsLine) {
  // Some cases sit right at a limit. The 256 letters are one more than the 255 of the answer line,
  // and the note quotes only the first 40. The question " ? " counts as missing, since nothing is
  // left once the spaces and the final mark are gone. In "Q;a;r" under commas the whole row is one
  // field, hence a missing answer and the hint about the separator. ESC and BEL on one line give a
  // single note, for the first.
  const CsvCase cases[] = {
      {"no answer",
       "Q1\nQ2,\nQ3,,r,alt\n",
       {"1 error: a row without an answer", "2 error: a row without an answer",
        "3 error: a row without an answer"}},
      {"no question",
       ",a,r\n ? ,a,r\n",
       {"1 error: a row without a question", "2 error: a row without a question"}},
      {"semicolons in a file of commas",
       "Q,a,r\nQ;a;r\n",
       {"1 Q | a | r | exact: a",
        "2 error: a row without an answer; the fields of this file are separated by commas, as "
        "its first row's are"}},
      {"an unclosed quote, noted where it opens, its row not read as well",
       "Q,a,r\nQ2,\"a,r\nQ3\n",
       {"1 Q | a | r | exact: a", "2 error: a quote that is never closed"}},
      {"text after a closing quote",
       "\"Q\"x,a,r\n",
       {"1 Qx | a | r | exact: a",
        "1 error: text after a closing quote; a quote inside a quoted field is written twice "
        "(\"\")"}},
      {"answers that can never be typed",
       "Q1, Moab,r\nQ2,\"Naomi, Ruth\",r\nQ3,\"\"\"x\"\"\",r\nQ4,a,r,e\xCC\x81\nQ5,a\tb,r\n"
       "Q6,\"a\nb\",r\n",
       {"1 Q1 | Moab | r | exact: Moab", "2 Q2 | Naomi, Ruth | r | exact: Naomi, Ruth",
        "3 Q3 | \"x\" | r | exact: \"x\"",
        // Saved decomposed, read composed: e and U+0301 are the one letter.
        "4 Q4 | a | r | exact: a \xC3\xA9",
        "5 error: the answer \"a\x5c"
        "x09b\" can never be typed: it has a character that no key "
        "types (U+0009)",
        "6 error: the answer \"a\\nb\" can never be typed: it has a character that no key types "
        "(U+000A)",
        "1 warning: the spaces around the answer \" Moab\" are left out"}},
      {"an answer longer than the answer line",
       "Q," + std::string(256, 'a') + ",r\n",
       {"1 error: the answer \"" + std::string(40, 'a') +
        "...\" can never be typed: it is longer than the 255 characters of the answer line"}},
      {"control characters and broken UTF-8, one note a line",
       "Q\x1b[2J,a,r\x07\nQ,\xC3(,r\n",
       {"1 Q\x1b[2J | a | r\x07 | exact: a", "1 error: a control character (U+001B)",
        "2 error: text that is not UTF-8 (the byte \\xc3); save the file as UTF-8",
        "2 error: the answer \"\\xc3(\" can never be typed: it is not valid UTF-8"}},
  };
  for (const CsvCase& c : cases) EXPECT_EQ(describedBothWays(readCsv, c.text), c.read) << c.what;
}

}  // namespace

namespace {

// The reader told which columns to read, as --columns tells it.
QuestionFileReading readWithColumns(std::string_view text, std::string_view columns) {
  // The null owner keeps nothing alive, so pass string literals or text that outlives the reading.
  // A list that does not parse arrives as an empty optional and not as an error, so the tests must
  // give valid numbers here.
  return readCsvQuestions(text, nullptr, CsvOptions{parseColumnNumbers(columns)});
}

// A short term beside a longer definition is turned round: column 2 is asked and column 1 is the
// answer. The last case guards the opposite mistake, a file of questions with one-word answers
// that must keep its order.
TEST(CsvBankReader, FlashcardsAskTheDefinitionAndWantTheTerm) {
  // In the export cases the lines that start with # are settings and give no question, but they
  // still count as lines: after three of them the first card is at 4. The column declared as tags
  // must not end up as the reference, though it stands third, where a reference otherwise would.
  const CsvCase cases[] = {
      {"a term and its definition a row, tabs or commas",
       "Boaz\tThe kinsman in whose field Ruth gleaned\nObed\tThe son of Ruth and Boaz\n",
       {"1 The kinsman in whose field Ruth gleaned | Boaz |  | exact: Boaz",
        "2 The son of Ruth and Boaz | Obed |  | exact: Obed"}},
      {"an export's lines say the separator, HTML and the tags column, never a reference",
       "#separator:tab\n#html:true\n#tags column:3\n<b>Boaz</b>\tThe kinsman of "
       "&quot;Elimelech&quot;<br>of Bethlehem\truth ch2\n",
       {"4 The kinsman of \"Elimelech\" of Bethlehem | Boaz |  | exact: Boaz"}},
      {"an export's named columns",
       "#separator:Semicolon\n#columns:Front;Back;Tags\nBoaz;The kinsman;ruth\n",
       {"3 The kinsman | Boaz |  | exact: Boaz"}},
      {"a header of a term and a definition",
       "Term,Definition\nBoaz,The kinsman\n",
       {"2 The kinsman | Boaz |  | exact: Boaz"}},
      {"questions with short answers are no flashcards",
       "Who gleaned,Ruth\nWho was her kinsman,Boaz\n",
       {"1 Who gleaned | Ruth |  | exact: Ruth", "2 Who was her kinsman | Boaz |  | exact: Boaz"}},
  };
  for (const CsvCase& c : cases) EXPECT_EQ(describedBothWays(readCsv, c.text), c.read) << c.what;
  // --columns says otherwise, and --check says which.
  const QuestionFileReading asked =
      readWithColumns("Boaz\tThe kinsman in whose field Ruth gleaned\n", "1,2");
  // The same kind of row as in the first case, but an explicit "1,2" wins over the recognition of
  // flashcards, so the term is asked.
  EXPECT_EQ(describe(asked),
            (Lines{"1 Boaz | The kinsman in whose field Ruth gleaned |  | exact: The kinsman in "
                   "whose field Ruth gleaned"}));
  // The note on columns comes last. It names column 3 on as further answers although this row has
  // only two fields, as it tells how the layout is read and not what one row holds.
  EXPECT_EQ(asked.layoutNotes.back(), "columns read: 1 question, 2 answer, 3 on further answers");
  // The trailing underscore is needed because export is a C++ keyword.
  const QuestionFileReading export_ = readCsvQuestions(
      "#separator:tab\n#html:true\n#tags column:3\nBoaz\tThe kinsman of Elimelech\truth\n");
  // The whole list is compared, so the order counts as well: the settings lines first, then the
  // turned direction with the option that undoes it, then the columns.
  EXPECT_EQ(export_.layoutNotes,
            (std::vector<std::string>{
                "its first 3 lines say how a flashcard export is read; its fields are HTML, shown "
                "as plain text",
                "flashcards: the definition is asked and the term wanted (--columns 1,2 asks the "
                "term)",
                "columns read: 2 question, 1 answer; not read: 3 (tags)"}));
  EXPECT_TRUE(export_.errors.empty());
}

// The last column holds the number of the right choice, counted over the answer columns and not
// over the filled ones. Marie's place is taken by no one in the row itself: a number is resolved
// before empty cells are dropped.
TEST(CsvBankReader, AMultipleChoiceTemplateIsReadAsMultipleChoice) {
  // The first column has no name, and the quoted heading of the time limit contains commas, so
  // splitting without regard to quotes would shift the column of the right answer.
  const std::string header =
      ",Question - max 120 characters,Answer 1 - max 75 characters,Answer 2 - max 75 "
      "characters,Answer 3 - max 75 characters,Answer 4 - max 75 characters,\"Time limit (sec) "
      "\xE2\x80\x93 5, 10, 20, 30, 60, 90, 120, or 240 secs\",Correct answer(s) - choose at least "
      "one\n";
  // The rows cover a plain question, one with gaps, one with two right numbers and one whose
  // number 5 points past the four answer columns. In the second row 3 means the third answer
  // column, Ruth; as the empty column before it is dropped, she is shown as b).
  const std::string rows =
      "1,Who was Naomi's husband?,Elimelech,Boaz,Obed,Jesse,20,1\n"
      "2,Whom did Boaz marry?,Orpah,,Ruth,,30,3\n"
      "3,Which were Naomi's sons?,Mahlon,Chilion,Obed,,20,\"1,2\"\n"
      "4,Who?,Ruth,Orpah,,,20,5\n";
  // LINE is a placeholder that the function below replaces. The error stands before the row left
  // out, although its row comes later in the file, because errors are listed first.
  const Lines read{
      "LINE Who was Naomi's husband | a) Elimelech |  | choice: Elimelech Boaz(0%) "
      "Obed(0%) Jesse(0%)",
      "LINE Whom did Boaz marry | b) Ruth |  | choice: Orpah(0%) Ruth",
      "LINE error: the right answer's number 5 names no answer of the row",
      "LINE left out: a multiple-choice question with several right choices"};
  // Gives the expected lines for a file whose first row of data is at the given line.
  auto at = [&](int first) {
    Lines lines = read;
    // Runs parallel to the expected lines: the error belongs to the fourth row (offset 3), the row
    // left out is the third (offset 2). An expected line added above needs its offset here, or the
    // loop reads past this array.
    const int offsets[] = {0, 1, 3, 2};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The 4 is the length of the word LINE. With first = 5 the third expected line starts with 5
      // + 3 = 8.
      lines[i].replace(0, 4, std::to_string(first + offsets[i]));
    }
    return lines;
  };
  // As the template downloads, with its title and instructions above the header; and without.
  EXPECT_EQ(describedBothWays(readCsv,
                              "Quiz template,,,,,,,\n\"Add questions, at least two "
                              "answer alternatives. Have fun!\",,,,,,,\n,,,,,,,\n" +
                                  header + rows),
            at(5));
  EXPECT_EQ(describedBothWays(readCsv, header + rows), at(2));
  // Columns are numbered from one here, and the unnamed first one has only its number. The long
  // heading is cut after 40 characters, with the dash counted as one although it takes three bytes
  // in UTF-8.
  EXPECT_EQ(readCsvQuestions(header + rows).layoutNotes.back(),
            "columns read: 2 question, 3, 4, 5 and 6 its choices, 8 the right choice's number; not "
            "read: 1, 7 \"Time limit (sec) \xE2\x80\x93 5, 10, 20, 30, 60, 90...\"");
}

// A user counts columns from one, the parsed fields count from zero: "2,1,3" becomes 1, 0 and 2.
// Two or three different numbers are accepted, and a reference left out becomes NoColumn. A
// repeated column, a zero, a single or fourth number, letters or a space make the whole list
// invalid.
TEST(CsvBankReader, ColumnsAreNamedByNumbersFromOne) {
  const struct {
    std::string_view text;
    // An empty question marks a text that must be refused. Where it is set, the other two must be
    // set as well, since the loop dereferences all three.
    std::optional<std::size_t> question, answer, reference;
  } cases[] = {
      {"2,1,3", 1, 0, 2}, {"3,2", 2, 1, NoColumn}, {"1,1", {}, {}, {}}, {"0,1", {}, {}, {}},
      {"1", {}, {}, {}},  {"1,2,3,4", {}, {}, {}}, {"a,b", {}, {}, {}}, {"1, 2", {}, {}, {}},
  };
  for (const auto& c : cases) {
    const std::optional<CsvColumns> columns = parseColumnNumbers(c.text);
    // Stops the test if parsing and expectation disagree, which keeps the dereferences below
    // valid.
    ASSERT_EQ(columns.has_value(), c.question.has_value()) << c.text;
    if (!columns) continue;
    EXPECT_EQ(columns->question, *c.question);
    EXPECT_EQ(columns->answer, *c.answer);
    EXPECT_EQ(columns->reference, *c.reference);
  }
  // Columns before the last named are not read; those after it are further answers.
  EXPECT_EQ(describe(readWithColumns("7,Who,x,Ruth,Ruth 1:4,ruth\n", "2,4,5")),
            (Lines{"1 Who | Ruth | Ruth 1:4 | exact: Ruth ruth"}));
}

}  // namespace
