/*
 * Takes a question file from its bytes to a list of questions, and puts into words what was found
 * on the way. readQuestionFile loads the bytes, readQuestionBytes decodes them and settles the
 * format, and readQuestionText runs that format's reader; the QuestionFileReading they hand back
 * carries the questions and the notes. An entry in its errors refuses the file, while warnings and
 * left-out questions do not. keepCategory and findUnshowableCharacters change a finished reading,
 * so they must run before checkReport, questionListing or leftOutLine turn it into text.
 */
#include "questions/question_file.h"

#include <algorithm>
#include <map>
#include <utility>

#include "questions/aiken_reader.h"
#include "questions/answer_typing.h"
#include "questions/csv_reader.h"
#include "questions/file_encoding.h"
#include "questions/gift_reader.h"
#include "questions/xml_reader.h"
#include "text/cell_characters.h"
#include "text/letter_case.h"
#include "text/shown_text.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

// Every text of a file a message repeats is escaped (text/shown_text.h): the file's name too.
std::string noteLine(std::string_view name, const FileNote& note) {
  // Appended piece by piece: GCC 12's -Wrestrict misreads `"literal" + std::string` at -O2.
  std::string line(name);
  if (note.line > 0) {
    line += ':';
    line += std::to_string(note.line);
  }
  line += ": ";
  line += shownText(note.what);
  line += '\n';
  return line;
}

// Zero takes the plural: "0 questions", "1 question".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The kind a left-out note names: its words before ", which".
std::string kindOf(const std::string& what) { return what.substr(0, what.find(", which")); }

// "Science/Physics" gives "Physics". A path without a slash is its own last part.
std::string_view lastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where the text sits in its question, for a warning.
void warnAbout(QuestionFileReading& reading, int line, std::string_view where,
               std::string_view text, bool terminalTakesUtf8) {
  for (std::size_t at = printableAsciiPrefix(text); at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    // This moves on before any test, so that each `continue` below still makes progress.
    at += read.length;
    if (read.character < 0x80 || !read.valid) continue;
    // On a terminal without UTF-8 every valid character past ASCII is warned about, "é" included.
    if (terminalTakesUtf8 && isCellCharacter(read.character)) continue;
    reading.warnings.push_back({line, "the terminal cannot show " + codePointName(read.character) +
                                          " in the " + std::string(where) +
                                          "; it shows a question mark there"});
    // One warning is enough for a text: the first such character is named and the rest are not
    // looked for.
    return;
  }
}

}  // namespace

namespace {

// The formats a file may be in: the word --format takes, and the ending that names it (Aiken
// has none of its own: its text says it).
struct FormatRow {
  QuestionFormat format;
  std::string_view word;
  // Empty where no ending names the format; formatForName has to skip such a row.
  std::string_view ending;
};
constexpr FormatRow Formats[] = {
    {QuestionFormat::Csv, "csv", ".csv"},
    {QuestionFormat::Gift, "gift", ".gift"},
    {QuestionFormat::Aiken, "aiken", ""},
    {QuestionFormat::Xml, "xml", ".xml"},
};

// What a file that no reader knows looks like, by its first bytes.
std::string lookOf(std::string_view text) {
  // Markup may stand after white space, so it is looked for from `start`, while the marks of an
  // archive or a PDF must be the very first bytes.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::string_view start = first == std::string_view::npos ? "" : text.substr(first);
  // Lowering only the first 512 bytes keeps this cheap for a large file; an "<html" further in is
  // not seen.
  const std::string small = withSmallLetters(start.substr(0, 512));
  if (text.starts_with("PK\x03\x04")) return "a zip archive, as a .docx or .odt document is";
  if (text.starts_with("%PDF")) return "a PDF document";
  if (start.starts_with("{\\rtf")) return "an RTF document";
  // This goes before the plain "<" test, which a web page would pass as well. "<html" may stand
  // anywhere in the stretch, as a comment or a declaration can come before it.
  if (small.find("<html") != std::string::npos || small.starts_with("<!doctype html")) {
    return "a web page";
  }
  if (start.starts_with("<")) return "XML that is not a Moodle XML quiz";
  return "text in no question format the game knows (a CSV file's name ends in .csv, a GIFT "
         "file's in .gift or .txt)";
}

}  // namespace

std::optional<QuestionFormat> formatForName(std::string_view name) {
  const std::string small = withSmallLetters(name);
  for (const FormatRow& row : Formats) {
    // Every name ends in the empty string, so without the first test the Aiken row would match
    // whatever reached it. The size test wants something before the ending: "quiz.csv" is CSV, a
    // file called just ".csv" is not.
    if (!row.ending.empty() && small.ends_with(row.ending) && small.size() > row.ending.size()) {
      return row.format;
    }
  }
  return std::nullopt;
}

// The ending ".txt" fits more than one format, so it has no row in Formats; chooseFormat lets
// formatForText decide between GIFT and CSV.
bool isTextFileName(std::string_view name) {
  const std::string small = withSmallLetters(name);
  return small.ends_with(".txt") && small.size() > 4;
}

// Looks for a GIFT answer block, a "{" with a "}" somewhere after it. `open` lasts over line ends
// because a block may: with the lines "2+2 {", "=4" and "}", the first sets it and the third
// returns GIFT. Text without a block, empty text too, is taken as CSV.
QuestionFormat formatForText(std::string_view text) {
  bool open = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    // Braces in a comment line prove nothing, so these lines are passed over.
    if (first == std::string_view::npos || line.substr(first).starts_with("//")) continue;
    for (std::size_t i = first; i < line.size(); ++i) {
      // A backslash takes the next character with it, so "\{" opens no block. At the end of a line
      // the extra step just ends the loop.
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '{') {
        open = true;
      } else if (line[i] == '}' && open) {
        return QuestionFormat::Gift;
      }
    }
  }
  return QuestionFormat::Csv;
}

std::optional<QuestionFormat> formatForContent(std::string_view text) {
  if (looksLikeMoodleXml(text)) return QuestionFormat::Xml;
  if (looksLikeAiken(text)) return QuestionFormat::Aiken;
  return std::nullopt;
}

std::optional<QuestionFormat> chooseFormat(std::string_view name, std::string_view text,
                                           std::optional<QuestionFormat> named) {
  // The order is the rule here: the format asked for, then what the text shows, then the name's
  // ending, and last the guess for ".txt". A "quiz.csv" that holds Aiken text is therefore read as
  // Aiken, and a "quiz.docx" gives nothing unless its text is recognised.
  if (named) return named;
  if (const auto shown = formatForContent(text)) return shown;
  if (const auto byName = formatForName(name)) return byName;
  if (isTextFileName(name)) return formatForText(text);
  return std::nullopt;
}

std::optional<QuestionFormat> formatNamed(std::string_view word) {
  // Letter case does not matter, so "GIFT" finds the row "gift". A word in no row gives nothing.
  const std::string small = withSmallLetters(word);
  for (const FormatRow& row : Formats) {
    if (small == row.word) return row.format;
  }
  return std::nullopt;
}

namespace {

// Both readQuestionBytes and unknownEndingError build their message here, so the advice is the
// same either way.
std::string unknownFormatWhat(std::string_view text) {
  return "this looks like " + lookOf(text) +
         "; export the questions as GIFT, Aiken, Moodle XML or CSV "
         "(or say the format with --format csv, gift, aiken or xml)";
}

}  // namespace

std::string unknownEndingError(std::string_view name, std::string_view text) {
  return noteLine(name, {0, unknownFormatWhat(text)});
}

// Gives back a reading without errors, or nothing with the reasons written to `errors`. On success
// `errors` is not touched.
std::optional<QuestionFileReading> readQuestionFile(std::string_view path,
                                                    const QuestionFileChoice& choice,
                                                    const std::function<LoadedFile()>& load,
                                                    std::string& errors) {
  // A name may hold anything, an escape sequence or a bidi override too, and the message must
  // not drive what shows it.
  const std::string name = shownText(path);
  // Aiken and Moodle XML are known by their text, whatever the name: the bytes come first.
  LoadedFile file = load();
  if (!file.error.empty()) {
    errors = name + ": " + shownText(file.error) + "\n";
    return std::nullopt;
  }
  CsvOptions csv;
  // Left unset when no columns were asked for, because readQuestionText refuses a file that is not
  // CSV when it is set.
  if (!choice.columns.empty()) csv.columns = parseColumnNumbers(choice.columns);
  const std::optional<QuestionFormat> named =
      choice.format.empty() ? std::nullopt : formatNamed(choice.format);
  // `file.bytes` is only a view of memory that `file.storage` owns, so the ownership travels with
  // it. The path goes in unescaped, since the format may be judged by its ending.
  QuestionFileReading reading =
      readQuestionBytes(named, file.bytes, std::move(file.storage), csv, path);
  // The category is looked for only in a reading without errors, and one that is not found then
  // refuses the file like any other error.
  if (reading.errors.empty() && !choice.category.empty()) {
    if (const auto error = keepCategory(reading, choice.category)) {
      reading.errors.push_back({0, *error});
    }
  }
  if (!reading.errors.empty()) {
    errors = errorLines(name, reading.errors);
    return std::nullopt;
  }
  reading.list.name = name;  // the title screen's, escaped as every message's
  return reading;
}

QuestionFileReading readQuestionText(QuestionFormat format, std::string_view text,
                                     std::shared_ptr<const void> textOwner, const CsvOptions& csv) {
  // Refused here, so that each reader is given at least one byte.
  if (text.empty()) {
    QuestionFileReading empty;
    empty.errors.push_back({0, "the file is empty"});
    return empty;
  }
  // A GIFT file's texts are nearly all rewritten (unescaped, converted from HTML), so they are
  // copied and its bytes let go; most of a CSV file's stay where they are.
  QuestionFileReading reading;
  switch (format) {
    case QuestionFormat::Csv:
      reading = readCsvQuestions(text, std::move(textOwner), csv);
      break;
    case QuestionFormat::Gift:
      reading = readGiftQuestions(text);
      break;
    case QuestionFormat::Aiken:
      reading = readAikenQuestions(text);
      break;
    case QuestionFormat::Xml:
      reading = readMoodleXmlQuestions(text);
      break;
  }
  // Checked after the reading, so that the reader's own errors are shown along with this one.
  if (format != QuestionFormat::Csv && csv.columns) {
    reading.errors.push_back({0, "--columns names a CSV file's columns, and this file is not CSV"});
  }
  // An empty list without an error would pass for success, so it is made an error here.
  if (reading.list.questions.empty() && reading.errors.empty()) {
    reading.errors.push_back({0, "no question the game can ask"});
    // A teacher who sees every question refused needs to know why each was.
    for (const FileNote& note : reading.leftOut) {
      reading.errors.push_back({note.line, "left out: " + note.what});
    }
  }
  std::stable_sort(reading.errors.begin(), reading.errors.end(),
                   [](const FileNote& a, const FileNote& b) { return a.line < b.line; });
  return reading;
}

QuestionFileReading readQuestionBytes(std::optional<QuestionFormat> format, std::string_view bytes,
                                      std::shared_ptr<const void> bytesOwner, const CsvOptions& csv,
                                      std::string_view name) {
  // The bytes stay while the format is chosen: the conversion may let them go.
  std::shared_ptr<const void> bytesKept = bytesOwner;
  DecodedText decoded = decodeFileBytes(bytes, std::move(bytesOwner));
  const bool decodes = decoded.errors.empty();
  // Aiken and Moodle XML are known by their text, a UTF-16 file's only once it is converted; a
  // file that is no text in any encoding is still known by its bytes (an archive, a document).
  const std::string_view known = decodes ? std::string_view(decoded.text) : bytes;
  if (!format) format = chooseFormat(name, known);
  // With no name to go by, as a file handed over whole, the text alone says.
  if (!format && name.empty()) format = formatForText(decoded.text);
  QuestionFileReading reading;
  if (!format) {
    reading.errors.push_back({0, unknownFormatWhat(known)});
    return reading;
  }
  // `known` may point into these bytes and has just been used for the last time, so this hold on
  // them can end before the reader builds its list.
  bytesKept.reset();
  if (decodes) {
    reading = readQuestionText(*format, decoded.text, std::move(decoded.owner), csv);
  } else {
    // The text as converted would read, but with letters lost: the file is refused, and says
    // where.
    reading.errors = std::move(decoded.errors);
  }
  // Set for good and refused readings alike; an empty note means there is nothing to say.
  reading.encodingNote = encodingNote(decoded.encoding);
  // A refusal says the encoding too: a file read in the wrong one is refused for that.
  if (!reading.errors.empty() && !reading.encodingNote.empty()) {
    // It goes to the front because errorLines shows only the first ErrorsListed entries. The sort
    // in readQuestionText is already done and cannot move it.
    reading.errors.insert(reading.errors.begin(), {0, reading.encodingNote});
  }
  return reading;
}

// Narrows the reading to the categories that match by full path or by last part, letter case
// aside. "physics" and "science/physics" both find "Science/Physics", "science" does not, and two
// categories with the same last part are both kept. Gives back an error, or nothing when questions
// remain.
std::optional<std::string> keepCategory(QuestionFileReading& reading, std::string_view name) {
  QuestionList& list = reading.list;
  const std::string wanted = withSmallLetters(name);
  std::vector<bool> chosen(list.categories.size());
  bool any = false;
  // Entry 0 stands for the questions before any category. It is skipped and stays unchosen, so
  // those questions go.
  for (std::size_t i = 1; i < list.categories.size(); ++i) {
    const std::string path = withSmallLetters(list.categories[i]);
    chosen[i] = path == wanted || withSmallLetters(lastPart(list.categories[i])) == wanted;
    any = any || chosen[i];
  }
  // Up to here the reading is unchanged. The message lists the names the file does have.
  if (!any) {
    std::string names;
    for (std::size_t i = 1; i < list.categories.size(); ++i) {
      names += (names.empty() ? "" : ", ") + quotedText(list.categories[i], 60);
    }
    return "no category " + quotedText(name, 60) + " in the file; " +
           (names.empty() ? std::string("it names none") : "it has " + names);
  }
  // Only the questions are removed. Answers, ranges and categories stay in place, because the
  // remaining questions refer to them by index.
  std::erase_if(list.questions, [&](const ListedQuestion& q) { return !chosen[q.category]; });
  // What --check says of the questions left out and of the warnings is the category's alone.
  auto categoryAt = [&](int line) {
    std::uint32_t category = 0;
    for (const auto& [from, index] : list.categoryLines) {
      if (from >= line) break;
      category = index;
    }
    return category;
  };
  auto elsewhere = [&](const FileNote& note) {
    return note.line > 0 && !chosen[categoryAt(note.line)];
  };
  std::erase_if(reading.leftOut, elsewhere);
  std::erase_if(reading.warnings, elsewhere);
  // Tells checkReport to pass over the other categories, which now have no questions.
  reading.oneCategory = true;
  // A category can exist and still have had all its questions left out. The reading is already
  // narrowed by then.
  if (list.questions.empty()) {
    return "no question the game can ask in the category " + quotedText(name, 60);
  }
  return std::nullopt;
}

// Makes two passes over the questions, one for characters the terminal cannot show and one for
// characters no key types, then sorts the warnings. A question can get one warning from each pass.
void findUnshowableCharacters(QuestionFileReading& reading, bool terminalTakesUtf8) {
  const QuestionList& list = reading.list;
  for (const ListedQuestion& q : list.questions) {
    const std::size_t before = reading.warnings.size();
    const auto warn = [&](std::string_view where, std::string_view text) {
      // An unchanged count means this question has no warning yet. After its first one the later
      // calls do nothing, so the order of the calls decides which text is named.
      if (reading.warnings.size() == before) {
        warnAbout(reading, q.line, where, text, terminalTakesUtf8);
      }
    };
    warn("question", textOf(list, q.question));
    warn("answer", textOf(list, q.shownAnswer));
    warn("reference", textOf(list, q.reference));
    // For a number question firstAnswer is an index into list.ranges, for the others into
    // list.answers. Without this test the loop would read answers that belong to other questions.
    if (q.judging != Judging::NumberInRange) {
      for (std::uint32_t i = 0; i < q.answerCount && reading.warnings.size() == before; ++i) {
        const ListedAnswer& answer = list.answers[q.firstAnswer + i];
        warn(q.judging == Judging::Choice || q.judging == Judging::Choices ? "choices" : "answers",
             textOf(list, answer.text));
        warn("feedback", textOf(list, answer.feedback));
      }
    }
  }
  for (const ListedQuestion& q : list.questions) {
    if (q.judging == Judging::NumberInRange || q.judging == Judging::YesOrNo) continue;
    // A choice is also taken by its letter: only a typed answer must be typed as written.
    if (q.judging == Judging::Choice || q.judging == Judging::Choices) continue;
    for (std::uint32_t i = 0; i < q.answerCount; ++i) {
      const ListedAnswer& answer = list.answers[q.firstAnswer + i];
      // An answer weighed 0 or less is not a right one, so no player needs to type it.
      if (answer.weight <= 0) continue;
      const std::string_view text = textOf(list, answer.text);
      const std::optional<UntypedCharacter> untyped = characterNoKeyTypes(text);
      if (!untyped) continue;
      reading.warnings.push_back(
          {q.line, "the answer " + quotedText(text, 40) + " holds " +
                       codePointName(untyped->character) + ", which no key types; " +
                       (untyped->takenFor.empty()
                            ? std::string("no player can type this answer as it is written")
                            : "the game takes a typed " + std::string(untyped->takenFor) +
                                  " for it, but write the one a keyboard types")});
      // The first such answer is enough; the question gets no second warning of this kind.
      break;
    }
  }
  // Merges the warnings of both passes with those already there. Within a line they keep the order
  // in which they were added.
  std::stable_sort(reading.warnings.begin(), reading.warnings.end(),
                   [](const FileNote& a, const FileNote& b) { return a.line < b.line; });
}

// Lists the first ErrorsListed errors and sums up the others in a last line: 3 past the limit give
// "3 more errors".
std::string errorLines(std::string_view name, const std::vector<FileNote>& errors) {
  std::string lines;
  for (std::size_t i = 0; i < errors.size() && i < ErrorsListed; ++i) {
    lines += noteLine(name, errors[i]);
  }
  if (errors.size() > ErrorsListed) {
    lines += noteLine(name, {0, std::to_string(errors.size() - ErrorsListed) + " more errors"});
  }
  return lines;
}

// Builds the report line by line through noteLine: first the facts about the whole file, then the
// counts, then one line for each left-out question and each warning.
std::string checkReport(std::string_view name, const QuestionFileReading& reading) {
  const QuestionList& list = reading.list;
  std::string report = noteLine(name, {0, counted(list.questions.size(), "question", "questions")});
  if (!reading.encodingNote.empty()) report += noteLine(name, {0, reading.encodingNote});
  if (!reading.separatorName.empty()) {
    report += noteLine(name, {0, "CSV, fields separated by " + reading.separatorName});
  }
  for (const std::string& note : reading.layoutNotes) report += noteLine(name, {0, note});
  // Entry 0 is not a named category, so a size of 1 means the file names none.
  if (list.categories.size() > 1) {
    std::vector<std::size_t> counts(list.categories.size());
    for (const ListedQuestion& q : list.questions) ++counts[q.category];
    for (std::size_t i = 0; i < list.categories.size(); ++i) {
      // Entry 0 is shown only when it has questions. A named category with none still appears with
      // 0, unless one category was asked for, so that a category whose questions were all left out
      // is noticed.
      if ((i == 0 || reading.oneCategory) && counts[i] == 0) continue;
      const std::string category =
          i == 0 ? std::string("(before any category)") : quotedText(list.categories[i], 80);
      report += noteLine(
          name, {0, "category " + category + ": " + counted(counts[i], "question", "questions")});
    }
  }
  // Counts answers and not questions: two such answers in one question count twice.
  std::size_t partial = 0;
  for (const ListedQuestion& q : list.questions) {
    // Several right choices share the marks by their weights: none of them is partly right.
    if (q.judging == Judging::Choices) continue;
    for (std::uint32_t i = 0; i < q.answerCount; ++i) {
      // The weight sits with the ranges for a number question and with the answers otherwise, both
      // reached from firstAnswer.
      const int weight = q.judging == Judging::NumberInRange
                             ? list.ranges[q.firstAnswer + i].weight
                             : list.answers[q.firstAnswer + i].weight;
      partial += weight > 0 && weight < FullMarks ? 1 : 0;
    }
  }
  if (partial > 0) {
    report += noteLine(name, {0, counted(partial, "answer gives", "answers give") +
                                     " partial credit, taken as right"});
  }
  if (!reading.leftOut.empty()) {
    // The map alone would give the kinds in alphabetical order; `order` keeps them as first met.
    // The count is 0 only the first time, so each kind enters once, and kinds A, B, A come out as
    // "A (2), B (1)".
    std::map<std::string, std::size_t> kinds;
    std::vector<std::string> order;
    for (const FileNote& note : reading.leftOut) {
      const std::string kind = kindOf(note.what);
      if (kinds[kind]++ == 0) order.push_back(kind);
    }
    std::string byKind;
    for (const std::string& kind : order) {
      byKind += (byKind.empty() ? "" : ", ") + kind + " (" + std::to_string(kinds[kind]) + ")";
    }
    report += noteLine(name, {0, counted(reading.leftOut.size(), "question", "questions") +
                                     " left out: " + byKind});
  }
  for (const FileNote& note : reading.leftOut) {
    report += noteLine(name, {note.line, "left out: " + note.what});
  }
  for (const FileNote& note : reading.warnings) {
    report += noteLine(name, {note.line, "warning: " + note.what});
  }
  return report;
}

// Writes each question with its answers and feedback, a blank line between questions. `asked`
// gives what a player is shown, while `q` leads to the stored details, such as weights and the
// feedback of single answers.
std::string questionListing(std::string_view name, const QuestionFileReading& reading) {
  const QuestionList& list = reading.list;
  std::string listing;
  // fetchQuestion counts from 1 and the vector from 0, hence the n - 1.
  for (int n = 1; n <= questionCount(list); ++n) {
    const ListedQuestion& q = list.questions[static_cast<std::size_t>(n - 1)];
    const AskedQuestion asked = fetchQuestion(list, n);
    if (!listing.empty()) listing += "\n";
    const bool ownMark = asked.choices.empty() && endsInOwnPunctuation(asked.question);
    listing += std::string(name) + ":" + std::to_string(q.line) + ": " + shownText(asked.question) +
               (ownMark ? "\n" : "?\n");
    if (q.category != 0) listing += "  category: " + shownText(list.categories[q.category]) + "\n";
    for (std::size_t i = 0; i < asked.choices.size(); ++i) {
      // The letter follows from the place: 0 is "a" and 2 is "c".
      listing += "  " + std::string(1, static_cast<char>('a' + i)) + ") " +
                 shownText(asked.choices[i]) + "\n";
    }
    std::string answers;
    // Adds one answer to the comma-separated `answers`. A weight of 50 is shown as "(50%)" and a
    // weight of 0 as "(wrong)", while full marks need no remark.
    auto addAnswer = [&](std::string_view text, int weight, std::string_view feedback) {
      std::string one = quotedText(text, 255);
      if (weight > 0 && weight < FullMarks) one += " (" + std::to_string(weight) + "%)";
      if (weight == 0) one += " (wrong)";
      if (!feedback.empty()) one += " with " + quotedText(feedback, 255);
      answers += (answers.empty() ? "" : ", ") + one;
    };
    switch (q.judging) {
      case Judging::NumberInRange:
        listing += "  answer: " + shownText(asked.answer) + "\n";
        // Each range may have feedback of its own, so a question can get several of these lines;
        // ranges without any are passed over.
        for (std::uint32_t i = 0; i < q.answerCount; ++i) {
          const NumberRange& r = list.ranges[q.firstAnswer + i];
          if (r.feedback.size == 0) continue;
          listing += "  " + std::string(r.weight > 0 ? "right" : "wrong") +
                     " number's feedback: " + shownText(textOf(list, r.feedback)) + "\n";
        }
        break;
      case Judging::Choice:
        listing += "  answer: " + shownText(asked.answer) + "\n";
        break;
      case Judging::Choices:
        listing += std::string(asked.severalRight ? "  answers, all of: " : "  answer: ") +
                   shownText(asked.answer) + "\n";
        break;
      case Judging::YesOrNo:
        listing +=
            "  answer: " + std::string(asked.answer == "y" ? "true (y)" : "false (n)") + "\n";
        break;
      case Judging::Exact:
      case Judging::IgnoringCase:
        // Answers weighed 0 are listed as well, since they may carry feedback the reader of the
        // listing should see.
        for (std::uint32_t i = 0; i < q.answerCount; ++i) {
          const ListedAnswer& a = list.answers[q.firstAnswer + i];
          addAnswer(textOf(list, a.text), a.weight, textOf(list, a.feedback));
        }
        // Two answers A and B that ignore letter case end up as "answers: A, B, in any letter
        // case".
        listing +=
            std::string(q.answerCount == 1 ? "  answer: " : "  answers: ") + answers +
            (q.judging == Judging::Exact ? ", exactly" : ", in any letter case") +
            (q.starIsWildcard && answers.find('*') != std::string::npos ? ", * for any characters"
                                                                        : "") +
            "\n";
        break;
    }
    // Both kinds of choice question share this, so it stands after the switch. The letter is the
    // answer's place among the question's stored answers.
    if (q.judging == Judging::Choice || q.judging == Judging::Choices) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const ListedAnswer& a = list.answers[q.firstAnswer + i];
        if (a.feedback.size == 0) continue;
        listing += "  " + std::string(1, static_cast<char>('a' + i)) +
                   ")'s feedback: " + shownText(textOf(list, a.feedback)) + "\n";
      }
    }
    if (q.wrongFeedback.size > 0) {
      listing +=
          "  any other answer's feedback: " + shownText(textOf(list, q.wrongFeedback)) + "\n";
    }
    if (!asked.generalFeedback.empty()) {
      listing += "  feedback: " + shownText(asked.generalFeedback) + "\n";
    }
    if (!asked.reference.empty()) listing += "  reference: " + shownText(asked.reference) + "\n";
  }
  return listing;
}

// Gives back an empty string when there is neither an encoding note nor a left-out question, so
// the caller can print the result as it is.
std::string leftOutLine(std::string_view name, const QuestionFileReading& reading) {
  std::string lines;
  if (!reading.encodingNote.empty()) {
    lines += "talverin: " + std::string(name) + ": " + reading.encodingNote + "\n";
  }
  const std::size_t count = reading.leftOut.size();
  if (count == 0) return lines;
  // Only the number is given here; the kinds and lines are in checkReport.
  return lines + "talverin: " + std::string(name) + ": " + std::to_string(count) +
         (count == 1 ? " question was" : " questions were") +
         " left out, of kinds the game cannot ask; talverin --check names them\n";
}
