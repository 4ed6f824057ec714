#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "questions/csv_reader.h"
#include "questions/file_loader.h"
#include "questions/question_list.h"

// A question file as a whole: its format by its name or its text, its text read into questions
// or refused, and what the teacher and the player are told about it.

enum class QuestionFormat { Csv, Gift, Aiken, Xml };

// Larger files are refused before they are read: no teacher's quiz comes near it.
constexpr std::uint64_t LargestQuestionFileBytes = 16u * 1024 * 1024;
// The errors a refusal lists; a broken file may have many more, and the first few say enough.
constexpr std::size_t ErrorsListed = 20;

// The format a file's name says: ".csv", ".gift" or ".xml", in any letter case.
std::optional<QuestionFormat> formatForName(std::string_view name);
// Whether the name ends in ".txt" (in any letter case), the name Moodle's export downloads with:
// then the text says the format.
bool isTextFileName(std::string_view name);
// GIFT when the text has an answer block (a "{" ... "}" outside comments), CSV otherwise.
QuestionFormat formatForText(std::string_view text);
// The format the text itself shows, whatever the name: Moodle XML (a <quiz> document) or Aiken.
std::optional<QuestionFormat> formatForContent(std::string_view text);
// The format to read a file in: the one --format names (`named`, when not empty), else the one
// its content shows, else its name's, else (for ".txt") its text's; nothing when none says it.
std::optional<QuestionFormat> chooseFormat(std::string_view name, std::string_view text,
                                           std::optional<QuestionFormat> named = std::nullopt);
// "csv", "gift", "aiken" or "xml", as --format names them.
std::optional<QuestionFormat> formatNamed(std::string_view word);
// The one line that refuses a file no reader knows: what its text looks like, and what to export
// instead.
std::string unknownEndingError(std::string_view name, std::string_view text = {});

// The file's text read in its format and normalised to NFC. Besides each reader's own, an empty
// file and a file with no question left to ask are errors; the latter lists, by line, why each
// question was left out. The errors are in line order.
// With an owner that keeps the text alive, a CSV file's texts are views of it where they can be.
// `columns`, from --columns, says which column of a CSV file holds what.
QuestionFileReading readQuestionText(QuestionFormat format, std::string_view text,
                                     std::shared_ptr<const void> textOwner = nullptr,
                                     const CsvOptions& csv = {});

// A file's bytes read: made UTF-8 text first (questions/file_encoding.h), whatever their
// encoding, then in the format given or, with none, the one its text or its `name` says
// (chooseFormat; with no name, formatForText). A file none says is refused in one line.
QuestionFileReading readQuestionBytes(std::optional<QuestionFormat> format, std::string_view bytes,
                                      std::shared_ptr<const void> bytesOwner = nullptr,
                                      const CsvOptions& csv = {}, std::string_view name = {});

// How a question file is to be read, as the player chose.
struct QuestionFileChoice {
  std::string format;    // "csv", "gift", "aiken" or "xml"; empty: the file's text or name says
  std::string category;  // only the questions under this category; empty: all of them
  std::string columns;   // from --columns: a CSV file's question, answer and reference columns
};

// A question file as a game takes it, wherever its bytes come from: its bytes from `load`, its
// format from `choice`, its text or its name (chooseFormat; a file none says is refused), its
// text read and kept to the category chosen. Nothing, and in `errors` the lines that say why
// ("NAME: ..." with the name as shownText has it), when the game cannot play it.
std::optional<QuestionFileReading> readQuestionFile(std::string_view path,
                                                    const QuestionFileChoice& choice,
                                                    const std::function<LoadedFile()>& load,
                                                    std::string& errors);

// Keeps only the questions under the category named (a path's last part, or the whole path, in
// any letter case); the error when no category has that name, naming those the file has.
std::optional<std::string> keepCategory(QuestionFileReading& reading, std::string_view name);

// Adds a warning by line for each kept question with a character that the terminal cannot show:
// one that no cell holds, or, on a terminal that does not take UTF-8, any beyond ASCII; and for
// each answer holding a character that no key types.
void findUnshowableCharacters(QuestionFileReading& reading, bool terminalTakesUtf8);

// "NAME:LINE: what is wrong", a line for each of the first ErrorsListed errors, then how many
// more there are.
std::string errorLines(std::string_view name, const std::vector<FileNote>& errors);
// What --check prints: "NAME: N questions", the separator of a CSV file, the categories with
// their counts, the partly right answers, the questions left out by kind and then by line, and
// the warnings by line.
std::string checkReport(std::string_view name, const QuestionFileReading& reading);
// What --list prints: every question as the game asks it, with its answers and its reference,
// one block each.
std::string questionListing(std::string_view name, const QuestionFileReading& reading);
// The lines after a game that played the file: the encoding it was read in, when not UTF-8, and
// how many questions it left out, when it left any out; empty otherwise.
std::string leftOutLine(std::string_view name, const QuestionFileReading& reading);
