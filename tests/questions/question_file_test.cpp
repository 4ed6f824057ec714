/*
 * Checks how a question file is recognised, read, reported on and loaded. Most tests hand a short
 * text to readQuestionText and pass the QuestionFileReading it returns to a report function, so
 * the expected strings pin down exact wording and line numbers. findUnshowableCharacters and
 * keepCategory change that reading in place, and so must run before whatever is checked after
 * them. The FileLoader tests need real files, pipes and sockets instead, and make them in a
 * temporary folder set up and removed around each test.
 */
#include "questions/question_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "questions/file_loader.h"

namespace {

TEST(QuestionFile, TheNameSaysTheFormat) {
  EXPECT_EQ(formatForName("ruth.csv"), QuestionFormat::Csv);
  // The folder's ".gift" does not count, and letter case is ignored: the ending comes from the
  // last part of the path.
  EXPECT_EQ(formatForName("dir.gift/RUTH.CSV"), QuestionFormat::Csv);
  EXPECT_EQ(formatForName("ruth.Gift"), QuestionFormat::Gift);
  EXPECT_EQ(formatForName("ruth.txt"), std::nullopt);
  EXPECT_TRUE(isTextFileName("RUTH.TXT"));
  // A name that is nothing but an ending counts as having none, and ".csv" below is treated the
  // same way.
  EXPECT_FALSE(isTextFileName(".txt"));
  // Moodle's export downloads as .txt: its answer blocks say it is GIFT.
  EXPECT_EQ(formatForText("// question: 1\n::Q1::[html]<p>Who?</p>{=Ruth}\n"),
            QuestionFormat::Gift);
  EXPECT_EQ(formatForText("Who,Ruth\n"), QuestionFormat::Csv);
  // Braces in a comment line or behind a backslash are no GIFT answer block, so this text is taken
  // as CSV.
  EXPECT_EQ(formatForText("// {comment}\nWho,\\{Ruth\\}\n"), QuestionFormat::Csv);
  EXPECT_EQ(formatNamed("GIFT"), QuestionFormat::Gift);
  EXPECT_EQ(formatNamed("xls"), std::nullopt);
  EXPECT_EQ(formatForName(".csv"), std::nullopt);
  EXPECT_EQ(formatForName("ruth.csv.bak"), std::nullopt);
  // A file no reader knows is refused in one line: what it looks like, what to export instead.
  const std::pair<std::string_view, std::string_view> looks[] = {
      {"Who was Ruth?\n", "text in no question format the game knows"},
      {"PK\x03\x04\x14\x00", "a zip archive, as a .docx or .odt document is"},
      {"%PDF-1.7\n", "a PDF document"},
      {"<!DOCTYPE html>\n<html><body>Ruth</body></html>", "a web page"},
      {"<?xml version=\"1.0\"?>\n<lesson/>", "XML that is not a Moodle XML quiz"},
  };
  for (const auto& [text, look] : looks) {
    const std::string line = unknownEndingError("ruth.doc", text);
    EXPECT_TRUE(line.starts_with("ruth.doc: this looks like " + std::string(look))) << line;
    EXPECT_NE(line.find("; export the questions as GIFT, Aiken, Moodle XML or CSV"),
              std::string::npos);
    // The one line break is the last character, even where the text looked at has several lines.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

// Aiken and Moodle XML are known by their text, whatever the name's ending; the others by the
// name, or for ".txt" by the text.
TEST(QuestionFile, TheContentSaysAikenAndXml) {
  // The choices are marked once with a full stop and once with a bracket; both forms have to be
  // accepted.
  const std::string aiken = "Who?\nA. Ruth\nB) Naomi\nANSWER: B\n";
  // A byte order mark, the XML declaration and a comment all stand before <quiz>, and recognition
  // has to get past them.
  const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x -->\n<quiz>\n</quiz>\n";
  // "ruth.gift" is the telling case: by its name alone it would be GIFT, but the Aiken text
  // outranks the ending.
  for (const char* name : {"ruth.txt", "ruth.gift", "ruth", "ruth.aiken"}) {
    EXPECT_EQ(chooseFormat(name, aiken), QuestionFormat::Aiken) << name;
  }
  for (const char* name : {"ruth.txt", "ruth.xml", "ruth.XML", "export"}) {
    EXPECT_EQ(chooseFormat(name, xml), QuestionFormat::Xml) << name;
  }
  EXPECT_EQ(chooseFormat("ruth.xml", "<lesson/>"), QuestionFormat::Xml);  // refused by its reader
  // The text would pass as CSV, but that fallback is for ".txt"; another unknown ending gives no
  // format.
  EXPECT_EQ(chooseFormat("ruth.doc", "Who,Ruth\n"), std::nullopt);
  EXPECT_EQ(chooseFormat("ruth.txt", "Who {=Ruth}\n"), QuestionFormat::Gift);
  // A format passed as the third argument outranks both the name and the text.
  EXPECT_EQ(chooseFormat("ruth.txt", aiken, QuestionFormat::Csv), QuestionFormat::Csv);
  EXPECT_EQ(formatNamed("aiken"), QuestionFormat::Aiken);
  EXPECT_EQ(formatNamed("XML"), QuestionFormat::Xml);
}

TEST(QuestionFile, AFileWithNothingToAskIsRefused) {
  EXPECT_EQ(readQuestionText(QuestionFormat::Csv, "").errors,
            (std::vector<FileNote>{{0, "the file is empty"}}));
  EXPECT_EQ(readQuestionText(QuestionFormat::Csv, "\n\nquestion,answer,reference\n").errors,
            (std::vector<FileNote>{{0, "no question the game can ask"}}));
  // Every question left out: the reasons, by line.
  const QuestionFileReading leftOut =
      readQuestionText(QuestionFormat::Gift, "Pick {~a ~b}\n\n[html]<img src=x> {=a}\n");
  // When nothing is left to ask, the reasons for leaving questions out are repeated as errors
  // after the summary, while leftOut still holds both of them.
  EXPECT_EQ(leftOut.errors,
            (std::vector<FileNote>{
                {0, "no question the game can ask"},
                {1, "left out: a multiple-choice question with no right choice"},
                {3, "left out: a question with <img>, which the terminal cannot show"}}));
  EXPECT_EQ(leftOut.leftOut.size(), 2u);
}

TEST(QuestionFile, ErrorsAreListedInLineOrderUpToTwenty) {
  std::string text = "Q\x07,a,r\n";
  // One bad first row and 30 rows without an answer make 31 errors. The reading keeps them all;
  // errorLines prints 20 and sums up the other 11, which gives 21 line breaks.
  for (int i = 0; i < 30; ++i) text += "no answer\n";
  const QuestionFileReading reading = readQuestionText(QuestionFormat::Csv, text);
  ASSERT_EQ(reading.errors.size(), 31u);
  EXPECT_EQ(reading.errors[0], (FileNote{1, "a control character (U+0007)"}));
  const std::string lines = errorLines("q.csv", reading.errors);
  EXPECT_TRUE(
      lines.starts_with("q.csv:1: a control character (U+0007)\n"
                        "q.csv:2: a row without an answer\n"));
  EXPECT_TRUE(lines.ends_with("q.csv:20: a row without an answer\nq.csv: 11 more errors\n"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 21);
}

TEST(QuestionFile, CheckCountsTheQuestionsAndNamesThoseLeftOut) {
  const QuestionFileReading reading =
      readQuestionText(QuestionFormat::Gift,
                       "$CATEGORY: $course$/top/Ruth\n\nA {=a =%50%b}\n\nB {~x =y ~z}\n\n"
                       "$CATEGORY: $course$/top/Esther\n\nC {T}\n\nD {}\n\nE {=a->b}\n");
  EXPECT_EQ(checkReport("r.gift", reading),
            "r.gift: 3 questions\n"
            "r.gift: category \"$course$/top/Ruth\": 2 questions\n"
            "r.gift: category \"$course$/top/Esther\": 1 question\n"
            "r.gift: 1 answer gives partial credit, taken as right\n"
            "r.gift: 2 questions left out: an essay question (1), a matching question (1)\n"
            "r.gift:11: left out: an essay question, which has no answer to judge\n"
            "r.gift:13: left out: a matching question\n");
  EXPECT_EQ(leftOutLine("r.gift", reading),
            "talverin: r.gift: 2 questions were left out, of kinds the game cannot ask; "
            "talverin --check names them\n");
  // With no heading row the columns are read in the default order. The space after "Ruth" is
  // dropped from the answer but kept in the warning, so that the teacher can see it.
  const QuestionFileReading one = readQuestionText(QuestionFormat::Csv, "Who,Ruth \n");
  EXPECT_EQ(checkReport("r.csv", one),
            "r.csv: 1 question\nr.csv: CSV, fields separated by commas\n"
            "r.csv: columns read: 1 question, 2 answer, 3 reference, 4 on further answers\n"
            "r.csv:1: warning: the spaces around the answer \"Ruth \" are left out\n");
  EXPECT_EQ(leftOutLine("r.csv", one), "");
}

// Where the terminal takes only ASCII (a C or POSIX locale), every character beyond it shows as a
// question mark: each line with one is named, by the first such character and where it is.
TEST(QuestionFile, WarnsByLineOfWhatAnAsciiTerminalCannotShow) {
  const std::string text =
      "Who,Ruth\nWho,J\u00E1kob\nWhere,\u05DE\u05D5\u05B9\u05D0\u05B8\u05D1,r\n"
      "Q,a,Gen \U0001F600\nWho wrote \u200B,a\n";
  QuestionFileReading ascii = readQuestionText(QuestionFormat::Csv, text);
  findUnshowableCharacters(ascii, false);
  const auto warning = [](const char* what) {
    return std::string("the terminal cannot show ") + what + "; it shows a question mark there";
  };
  EXPECT_EQ(ascii.warnings, (std::vector<FileNote>{{2, warning("U+00E1 in the answer")},
                                                   {3, warning("U+05DE in the answer")},
                                                   {4, warning("U+1F600 in the reference")},
                                                   {5, warning("U+200B in the question")}}));
  QuestionFileReading unicode = readQuestionText(QuestionFormat::Csv, text);
  // Even a Unicode terminal gets a warning for U+200B, a space of no width, while the letters and
  // the emoji now pass.
  findUnshowableCharacters(unicode, true);
  EXPECT_EQ(unicode.warnings, (std::vector<FileNote>{{5, warning("U+200B in the question")}}));
}

// Files of every kind in a folder of the test's own.
class FileLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/talverin-loader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // rmdir removes an empty folder only, so a test that creates a new name must add it here.
    // Names a test did not create just make unlink fail, which does no harm.
    for (const char* name : {"q.csv", "pipe.csv", "socket.csv", "link.csv"}) {
      unlink((folder + "/" + name).c_str());
    }
    rmdir((folder + "/dir.csv").c_str());
    rmdir(folder.c_str());
  }
  std::string write(const char* name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Holds the path without a closing slash; SetUp fills it in and the tests add "/name"
  // themselves.
  std::string folder;
};

TEST_F(FileLoader, ReadsARegularFileThroughALink) {
  const std::string path = write("q.csv", "Q,a,r\n");
  ASSERT_EQ(symlink(path.c_str(), (folder + "/link.csv").c_str()), 0);
  // The link is followed, so it is the kind of its target that counts.
  const LoadedFile loaded = loadFile(folder + "/link.csv", 100);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.bytes, "Q,a,r\n");
}

TEST_F(FileLoader, RefusesAnythingButARegularFileWithoutWaiting) {
  const std::string pipe = folder + "/pipe.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // nobody writes: reading it would wait for ever
  const std::string dir = folder + "/dir.csv";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string socketPath = folder + "/socket.csv";
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminating zero. The address starts out zeroed and one byte is held back, so the
  // path ends in a zero whatever its length.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding is enough to put the socket's name in the folder; nothing has to listen on it.
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {pipe, "a named pipe, not a file of questions"},
      {dir, "a directory, not a file of questions"},
      {socketPath, "a socket, not a file of questions"},
      {"/dev/zero", "a device, not a file of questions"},
      {folder + "/missing.csv", "No such file or directory"},
  };
  // The kind is told apart by the error text, and a missing file gives the system's own message.
  for (const auto& c : cases) EXPECT_EQ(loadFile(c.path, 100).error, c.error) << c.path;
  close(listening);
}

TEST_F(FileLoader, RefusesAFileOverTheLimitBeforeReadingIt) {
  // The limit is inclusive: 101 bytes are refused at 100 and accepted at 101.
  const std::string path = write("q.csv", std::string(101, 'x'));
  EXPECT_EQ(loadFile(path, 100).error, "larger than the 100 bytes a question file may have");
  EXPECT_EQ(loadFile(path, 101).error, "");
  EXPECT_EQ(loadFile(path, 1u << 20).error, "");
}

}  // namespace

namespace {

TEST(QuestionFile, ACategoryChosenIsAllThatCheckAndListSayOf) {
  QuestionFileReading reading = readQuestionText(QuestionFormat::Gift,
                                                 "$CATEGORY: Ruth\n\nA {=a}\n\nB {}\n\n"
                                                 "$CATEGORY: Exodus\n\nC {=c}\n\nD {=x->y}\n");
  // The category is matched in any letter case, and nullopt means it was found. The notes of
  // left-out questions are cut down too, so Ruth's essay is missing from the report below.
  ASSERT_EQ(keepCategory(reading, "exodus"), std::nullopt);
  EXPECT_EQ(checkReport("r.gift", reading),
            "r.gift: 1 question\n"
            "r.gift: category \"Exodus\": 1 question\n"
            "r.gift: 1 question left out: a matching question (1)\n"
            "r.gift:11: left out: a matching question\n");
  EXPECT_EQ(questionListing("r.gift", reading),
            "r.gift:9: C?\n  category: Exodus\n  answer: \"c\", in any letter case\n");
  // The message still offers "Ruth", although its questions were dropped above: the list of
  // category names outlives the choice.
  EXPECT_EQ(keepCategory(reading, "Numbers"),
            "no category \"Numbers\" in the file; it has "
            "\"Ruth\", \"Exodus\"");
}

}  // namespace
