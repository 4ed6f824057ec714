#include "questions/question_file.h"

#include <algorithm>
#include <map>
#include <utility>

#include "questions/csv_reader.h"
#include "questions/gift_reader.h"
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

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The kind a left-out note names: its words before ", which".
std::string kindOf(const std::string& what) { return what.substr(0, what.find(", which")); }

std::string_view lastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where the text sits in its question, for a warning.
void warnAbout(QuestionFileReading& reading, int line, std::string_view where,
               std::string_view text, bool terminalTakesUtf8) {
  for (std::size_t at = printableAsciiPrefix(text); at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    at += read.length;
    if (read.character < 0x80 || !read.valid) continue;
    if (terminalTakesUtf8 && isCellCharacter(read.character)) continue;
    reading.warnings.push_back({line, "the terminal cannot show " + codePointName(read.character) +
                                          " in the " + std::string(where) +
                                          "; it shows a question mark there"});
    return;
  }
}

}  // namespace

std::optional<QuestionFormat> formatForName(std::string_view name) {
  const std::string small = withSmallLetters(name);
  if (small.ends_with(".csv") && small.size() > 4) return QuestionFormat::Csv;
  if (small.ends_with(".gift") && small.size() > 5) return QuestionFormat::Gift;
  return std::nullopt;
}

bool isTextFileName(std::string_view name) {
  const std::string small = withSmallLetters(name);
  return small.ends_with(".txt") && small.size() > 4;
}

QuestionFormat formatForText(std::string_view text) {
  bool open = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.substr(first).starts_with("//")) continue;
    for (std::size_t i = first; i < line.size(); ++i) {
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

std::optional<QuestionFormat> formatNamed(std::string_view word) {
  const std::string small = withSmallLetters(word);
  if (small == "csv") return QuestionFormat::Csv;
  if (small == "gift") return QuestionFormat::Gift;
  return std::nullopt;
}

std::string unknownEndingError(std::string_view name) {
  return noteLine(name, {0,
                         "a question file's name ends in .csv, .gift or .txt, to say its "
                         "format, or --format csv or --format gift says it"});
}

std::optional<QuestionFileReading> readQuestionFile(std::string_view path,
                                                    const QuestionFileChoice& choice,
                                                    const std::function<LoadedFile()>& load,
                                                    std::string& errors) {
  // A name may hold anything, an escape sequence or a bidi override too, and the message must
  // not drive what shows it.
  const std::string name = shownText(path);
  std::optional<QuestionFormat> format =
      choice.format.empty() ? formatForName(path) : formatNamed(choice.format);
  if (!format && !isTextFileName(path)) {
    errors = unknownEndingError(name);
    return std::nullopt;
  }
  LoadedFile file = load();
  if (!file.error.empty()) {
    errors = name + ": " + shownText(file.error) + "\n";
    return std::nullopt;
  }
  if (!format) format = formatForText(file.bytes);
  QuestionFileReading reading = readQuestionText(*format, file.bytes, std::move(file.storage));
  if (reading.errors.empty() && !choice.category.empty()) {
    if (const auto error = keepCategory(reading, choice.category)) {
      reading.errors.push_back({0, *error});
    }
  }
  if (!reading.errors.empty()) {
    errors = errorLines(name, reading.errors);
    return std::nullopt;
  }
  return reading;
}

QuestionFileReading readQuestionText(QuestionFormat format, std::string_view text,
                                     std::shared_ptr<const void> textOwner) {
  if (text.empty()) {
    QuestionFileReading empty;
    empty.errors.push_back({0, "the file is empty"});
    return empty;
  }
  // A GIFT file's texts are nearly all rewritten (unescaped, converted from HTML), so they are
  // copied and its bytes let go; most of a CSV file's stay where they are.
  QuestionFileReading reading = format == QuestionFormat::Csv
                                    ? readCsvQuestions(text, std::move(textOwner))
                                    : readGiftQuestions(text);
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

std::optional<std::string> keepCategory(QuestionFileReading& reading, std::string_view name) {
  QuestionList& list = reading.list;
  const std::string wanted = withSmallLetters(name);
  std::vector<bool> chosen(list.categories.size());
  bool any = false;
  for (std::size_t i = 1; i < list.categories.size(); ++i) {
    const std::string path = withSmallLetters(list.categories[i]);
    chosen[i] = path == wanted || withSmallLetters(lastPart(list.categories[i])) == wanted;
    any = any || chosen[i];
  }
  if (!any) {
    std::string names;
    for (std::size_t i = 1; i < list.categories.size(); ++i) {
      names += (names.empty() ? "" : ", ") + quotedText(list.categories[i], 60);
    }
    return "no category " + quotedText(name, 60) + " in the file; " +
           (names.empty() ? std::string("it names none") : "it has " + names);
  }
  std::erase_if(list.questions, [&](const ListedQuestion& q) { return !chosen[q.category]; });
  if (list.questions.empty()) {
    return "no question the game can ask in the category " + quotedText(name, 60);
  }
  return std::nullopt;
}

void findUnshowableCharacters(QuestionFileReading& reading, bool terminalTakesUtf8) {
  const QuestionList& list = reading.list;
  for (const ListedQuestion& q : list.questions) {
    const std::size_t before = reading.warnings.size();
    const auto warn = [&](std::string_view where, std::string_view text) {
      if (reading.warnings.size() == before) {
        warnAbout(reading, q.line, where, text, terminalTakesUtf8);
      }
    };
    warn("question", textOf(list, q.question));
    warn("answer", textOf(list, q.shownAnswer));
    warn("reference", textOf(list, q.reference));
    if (q.judging != Judging::NumberInRange) {
      for (std::uint32_t i = 0; i < q.answerCount && reading.warnings.size() == before; ++i) {
        const ListedAnswer& answer = list.answers[q.firstAnswer + i];
        warn(q.judging == Judging::Choice ? "choices" : "answers", textOf(list, answer.text));
        warn("feedback", textOf(list, answer.feedback));
      }
    }
  }
  std::stable_sort(reading.warnings.begin(), reading.warnings.end(),
                   [](const FileNote& a, const FileNote& b) { return a.line < b.line; });
}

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

std::string checkReport(std::string_view name, const QuestionFileReading& reading) {
  const QuestionList& list = reading.list;
  std::string report = noteLine(name, {0, counted(list.questions.size(), "question", "questions")});
  if (!reading.separatorName.empty()) {
    report += noteLine(name, {0, "CSV, fields separated by " + reading.separatorName});
  }
  if (list.categories.size() > 1) {
    std::vector<std::size_t> counts(list.categories.size());
    for (const ListedQuestion& q : list.questions) ++counts[q.category];
    for (std::size_t i = 0; i < list.categories.size(); ++i) {
      if (i == 0 && counts[0] == 0) continue;
      const std::string category =
          i == 0 ? std::string("(before any category)") : quotedText(list.categories[i], 80);
      report += noteLine(
          name, {0, "category " + category + ": " + counted(counts[i], "question", "questions")});
    }
  }
  std::size_t partial = 0;
  for (const ListedQuestion& q : list.questions) {
    for (std::uint32_t i = 0; i < q.answerCount; ++i) {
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

std::string questionListing(std::string_view name, const QuestionFileReading& reading) {
  const QuestionList& list = reading.list;
  std::string listing;
  for (int n = 1; n <= questionCount(list); ++n) {
    const ListedQuestion& q = list.questions[static_cast<std::size_t>(n - 1)];
    const AskedQuestion asked = fetchAsked(list, n);
    if (!listing.empty()) listing += "\n";
    listing +=
        std::string(name) + ":" + std::to_string(q.line) + ": " + shownText(asked.question) + "?\n";
    if (q.category != 0) listing += "  category: " + shownText(list.categories[q.category]) + "\n";
    for (std::size_t i = 0; i < asked.choices.size(); ++i) {
      listing += "  " + std::string(1, static_cast<char>('a' + i)) + ") " +
                 shownText(asked.choices[i]) + "\n";
    }
    std::string answers;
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
        break;
      case Judging::Choice:
        listing += "  answer: " + shownText(asked.answer) + "\n";
        break;
      case Judging::YesOrNo:
        listing +=
            "  answer: " + std::string(asked.answer == "y" ? "true (y)" : "false (n)") + "\n";
        break;
      case Judging::Exact:
      case Judging::IgnoringCase:
        for (std::uint32_t i = 0; i < q.answerCount; ++i) {
          const ListedAnswer& a = list.answers[q.firstAnswer + i];
          addAnswer(textOf(list, a.text), a.weight, textOf(list, a.feedback));
        }
        listing += std::string(q.answerCount == 1 ? "  answer: " : "  answers: ") + answers +
                   (q.judging == Judging::Exact ? ", exactly" : ", in any letter case") + "\n";
        break;
    }
    if (!asked.reference.empty()) listing += "  reference: " + shownText(asked.reference) + "\n";
  }
  return listing;
}

std::string leftOutLine(std::string_view name, const QuestionFileReading& reading) {
  const std::size_t count = reading.leftOut.size();
  if (count == 0) return {};
  return "talverin: " + std::string(name) + ": " + std::to_string(count) +
         (count == 1 ? " question was" : " questions were") +
         " left out, of kinds the game cannot ask; talverin --check names them\n";
}
