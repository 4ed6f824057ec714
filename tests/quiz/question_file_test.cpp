#include "quiz/question_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "quiz/file_loader.h"

namespace {

TEST(QuestionFile, TheNameSaysTheFormat) {
  EXPECT_EQ(formatForName("ruth.csv"), QuestionFormat::Csv);
  EXPECT_EQ(formatForName("dir.gift/RUTH.CSV"), QuestionFormat::Csv);
  EXPECT_EQ(formatForName("ruth.Gift"), QuestionFormat::Gift);
  EXPECT_EQ(formatForName("ruth.txt"), std::nullopt);
  EXPECT_EQ(formatForName(".csv"), std::nullopt);
  EXPECT_EQ(formatForName("ruth.csv.bak"), std::nullopt);
  EXPECT_EQ(unknownEndingError("ruth.txt"),
            "ruth.txt: a question file's name ends in .csv or .gift, to say its format\n");
}

TEST(QuestionFile, AFileWithNothingToAskIsRefused) {
  EXPECT_EQ(readQuestionText(QuestionFormat::Csv, "").errors,
            (std::vector<FileNote>{{0, "the file is empty"}}));
  EXPECT_EQ(readQuestionText(QuestionFormat::Csv, "\n\nquestion,answer,reference\n").errors,
            (std::vector<FileNote>{{0, "no question the game can ask"}}));
  const BankReading leftOut = readQuestionText(QuestionFormat::Gift, "Pick {~a =b}\n");
  EXPECT_EQ(leftOut.errors, (std::vector<FileNote>{{0, "no question the game can ask"}}));
  EXPECT_EQ(leftOut.leftOut.size(), 1u);
}

TEST(QuestionFile, ErrorsAreListedInLineOrderUpToTwenty) {
  std::string text = "Q\x07,a,r\n";
  for (int i = 0; i < 30; ++i) text += "no answer\n";
  const BankReading reading = readQuestionText(QuestionFormat::Csv, text);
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
  const BankReading reading =
      readQuestionText(QuestionFormat::Gift, "A {=a}\n\nB {~x =y}\n\nC {T}\n\nD {}\n");
  EXPECT_EQ(checkReport("r.gift", reading),
            "r.gift: 2 questions\n"
            "r.gift:3: left out: a multiple-choice question\n"
            "r.gift:7: left out: an essay question, which has no answer to judge\n");
  EXPECT_EQ(leftOutLine("r.gift", reading),
            "talverin: r.gift: 2 questions were left out, of kinds the game cannot ask; "
            "talverin --check names them\n");
  const BankReading one = readQuestionText(QuestionFormat::Csv, "Q,a\n");
  EXPECT_EQ(checkReport("r.csv", one), "r.csv: 1 question\n");
  EXPECT_EQ(leftOutLine("r.csv", one), "");
}

// Files of every kind in a folder of the test's own.
class FileLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talverin-loader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    for (const char* name : {"q.csv", "pipe.csv", "socket.csv", "link.csv"}) {
      unlink((folder + "/" + name).c_str());
    }
    rmdir((folder + "/dir.csv").c_str());
    rmdir(folder.c_str());
  }
  std::string write(const char* name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string folder;
};

TEST_F(FileLoader, ReadsARegularFileThroughALink) {
  const std::string path = write("q.csv", "Q,a,r\n");
  ASSERT_EQ(symlink(path.c_str(), (folder + "/link.csv").c_str()), 0);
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
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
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
  for (const auto& c : cases) EXPECT_EQ(loadFile(c.path, 100).error, c.error) << c.path;
  close(listening);
}

TEST_F(FileLoader, RefusesAFileOverTheLimitBeforeReadingIt) {
  const std::string path = write("q.csv", std::string(101, 'x'));
  EXPECT_EQ(loadFile(path, 100).error, "larger than the 100 bytes a question file may have");
  EXPECT_EQ(loadFile(path, 101).error, "");
  EXPECT_EQ(loadFile(path, 1u << 20).error, "");
}

}  // namespace
