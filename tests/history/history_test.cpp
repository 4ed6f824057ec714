// The history's lines, the review schedule, the past scores and the state folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/answer_history.h"
#include "history/content_digest.h"
#include "history/posix_history_store.h"
#include "history/review_schedule.h"
#include "history/score_report.h"
#include "history/state_folder.h"

namespace {

constexpr std::int64_t Day = 86400;
constexpr std::int64_t Start = 1'800'000'000;  // 2027-01-15T08:00:00Z

AnswerEntry answer(std::int64_t at, std::string question, bool right,
                   std::string source = std::string(BuiltInSource)) {
  return {at, "g1", std::move(source), std::move(question), right};
}

TEST(AnswerHistory, LinesReadBackAndDamagedOnesAreNamed) {
  const AnswerEntry entry{Start, "1800000000.42.1", "sha256:ab", "sha256:cd", true};
  const std::string line = historyLine(entry);
  EXPECT_EQ(line, "2027-01-15T08:00:00Z\t1800000000.42.1\tsha256:ab\tsha256:cd\tright\n");
  const std::string text = line + "garbage\n" + "2027-01-15T08:00:00Z\tg\ts\tq\tmaybe\n" +
                           "2027-02-30X08:00:00Z\tg\ts\tq\twrong\n" + line +
                           "2027-01-15T08:00:00Z\tg\ts\tq\twrong";  // cut short: no newline
  const HistoryReading reading = readHistory(text);
  EXPECT_EQ(reading.entries, (std::vector<AnswerEntry>{entry, entry}));
  EXPECT_EQ(reading.damagedLines, (std::vector<int>{2, 3, 4, 6}));
}

TEST(AnswerHistory, TimestampsAreUtcBothWays) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {Start, "2027-01-15T08:00:00Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(utcTimestamp(seconds), text);
    std::int64_t back = -1;
    EXPECT_TRUE(parseUtcTimestamp(text, back));
    EXPECT_EQ(back, seconds) << text;
  }
}

TEST(ContentDigest, NamesBytesAndQuestionTexts) {
  EXPECT_EQ(contentDigest("abc"),
            "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(questionDigest("ab", "c", ""), questionDigest("a", "bc", ""));
  EXPECT_NE(questionDigest("Who?", "Abihu", "Lev 10:1"), questionDigest("Who?", "Abihu", ""));
}

struct ScheduleCase {
  const char* what;
  std::vector<AnswerEntry> answers;
  std::int64_t now;
  std::vector<std::string> due;
};

TEST(ReviewSchedule, MissesAreDueAtOnceRightAnswersMoveOn) {
  const ScheduleCase cases[] = {
      {"nothing answered", {}, Start, {}},
      {"a miss is due at the next game", {answer(Start, "q", false)}, Start + 1, {"q"}},
      {"a right answer: not before a day", {answer(Start, "q", true)}, Start + Day - 1, {}},
      {"a right answer: due after a day", {answer(Start, "q", true)}, Start + Day, {"q"}},
      {"two right: 3 days",
       {answer(Start, "q", true), answer(Start + Day, "q", true)},
       Start + Day + 3 * Day - 1,
       {}},
      {"two right: due at 3 days",
       {answer(Start, "q", true), answer(Start + Day, "q", true)},
       Start + 4 * Day,
       {"q"}},
      {"five right and more: 60 days",
       {answer(Start, "q", true), answer(Start + 1, "q", true), answer(Start + 2, "q", true),
        answer(Start + 3, "q", true), answer(Start + 4, "q", true), answer(Start + 5, "q", true)},
       Start + 5 + 60 * Day,
       {"q"}},
      {"a miss after right answers starts again",
       {answer(Start, "q", true), answer(Start + 1, "q", true), answer(Start + 2, "q", false)},
       Start + 3,
       {"q"}},
      {"the answers in any order",
       {answer(Start + 2, "q", true), answer(Start, "q", false)},
       Start + 3,
       {}},
      {"the longest due first",
       {answer(Start, "a", true), answer(Start + 10, "b", false), answer(Start + 5, "c", false)},
       Start + 2 * Day,
       {"c", "b", "a"}},
      {"another source's answers do not count",
       {answer(Start, "q", false, "sha256:ff")},
       Start + 1,
       {}},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> due;
    for (const DueQuestion& d : dueQuestions(c.answers, BuiltInSource, c.now)) {
      due.push_back(d.question);
    }
    EXPECT_EQ(due, c.due);
  }
}

TEST(ScoreReport, GamesInOrderThenEachSourcesTotals) {
  const std::string file = "sha256:0123456789abcdef0123";
  std::vector<AnswerEntry> answers = {
      {Start, "r1.1", std::string(BuiltInSource), "a", true},
      {Start + 5, "r1.1", std::string(BuiltInSource), "b", false},
      {Start + Day, "r2.1", file, "c", true},
      {Start + Day, "r1.2", std::string(BuiltInSource), "d", true},
  };
  EXPECT_EQ(scoreReport(answers),
            "2027-01-15  built-in  1 of 2 right (50 %)\n"
            "2027-01-16  file sha256:0123456789ab  1 of 1 right (100 %)\n"
            "2027-01-16  built-in  1 of 1 right (100 %)\n"
            "\n"
            "Total  built-in  2 of 3 right (67 %) in 2 games\n"
            "Total  file sha256:0123456789ab  1 of 1 right (100 %) in 1 game\n");
  EXPECT_EQ(scoreReport({}), "No games played yet.\n");
}

TEST(StateFolder, FromTheEnvironmentAbsoluteOnly) {
  EXPECT_EQ(stateFolder("/s", "/h"), "/s/talverin");
  EXPECT_EQ(stateFolder(nullptr, "/h"), "/h/.local/state/talverin");
  EXPECT_EQ(stateFolder("", "/h"), "/h/.local/state/talverin");
  EXPECT_EQ(stateFolder("relative/state", "/h"), "/h/.local/state/talverin");
  EXPECT_EQ(stateFolder("relative", "also/relative"), std::nullopt);
  EXPECT_EQ(stateFolder(nullptr, nullptr), std::nullopt);
}

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/th-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

TEST_F(HistoryFile, MadeWithItsFoldersPrivateAndAppended) {
  PosixHistoryStore store(folder + "/state/talverin");
  EXPECT_EQ(store.load(), "");
  EXPECT_TRUE(store.append("one\n"));
  EXPECT_TRUE(store.append("two\n"));
  EXPECT_EQ(store.load(), "one\ntwo\n");
  const auto mode = std::filesystem::status(folder + "/state/talverin").permissions();
  EXPECT_EQ(mode, std::filesystem::perms::owner_all);
}

// A regular file where the folder should be: the folder cannot be made (ENOTDIR), as on a
// read-only or missing disk; the reason is given, and nothing is thrown.
TEST_F(HistoryFile, AFolderThatCannotBeMadeIsReportedNotThrown) {
  std::ofstream(folder + "/state") << "a file";
  PosixHistoryStore store(folder + "/state/talverin");
  EXPECT_FALSE(store.append("one\n"));
  EXPECT_EQ(store.problem(), folder + "/state/talverin: Not a directory");
  EXPECT_EQ(store.load(), "");
}

}  // namespace
