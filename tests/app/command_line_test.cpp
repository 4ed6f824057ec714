#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct CommandLineCase {
  std::vector<std::string_view> arguments;  // after the program name
  CommandLineAction action;
  bool silent;
  std::string refusal;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << "talverin";
  for (const auto word : c.arguments) *out << ' ' << ::testing::PrintToString(word);
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, DecidesWhatTheGameDoes) {
  const CommandLineCase& c = GetParam();
  const CommandLine result = parseCommandLine(c.arguments);
  EXPECT_EQ(result.action, c.action);
  EXPECT_EQ(result.silent, c.silent);
  EXPECT_EQ(result.refusal, c.refusal);
}

using enum CommandLineAction;

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTable,
    ::testing::Values(
        CommandLineCase{{}, Play, false, ""}, CommandLineCase{{"--silent"}, Play, true, ""},
        CommandLineCase{{"--silent", "--silent"}, Play, true, ""},
        CommandLineCase{{"--"}, Play, false, ""},
        CommandLineCase{{"--silent", "--"}, Play, true, ""},
        CommandLineCase{{"--help"}, ShowHelp, false, ""},
        CommandLineCase{{"--version"}, ShowVersion, false, ""},
        // The first word that decides wins, as it is met.
        CommandLineCase{{"--help", "--bogus"}, ShowHelp, false, ""},
        CommandLineCase{{"--version", "--help"}, ShowVersion, false, ""},
        CommandLineCase{{"--bogus", "--help"},
                        Refuse,
                        false,
                        "talverin: unknown option '--bogus'; try 'talverin --help'\n"},
        CommandLineCase{
            {"--foo"}, Refuse, false, "talverin: unknown option '--foo'; try 'talverin --help'\n"},
        CommandLineCase{{"-h"}, ShowHelp, false, ""},
        CommandLineCase{
            {"-x"}, Refuse, false, "talverin: unknown option '-x'; try 'talverin --help'\n"},
        CommandLineCase{{"--silent=yes"},
                        Refuse,
                        false,
                        "talverin: unknown option '--silent=yes'; try 'talverin --help'\n"},
        CommandLineCase{{"quiz"},
                        Refuse,
                        false,
                        "talverin: unexpected argument 'quiz'; try 'talverin --help'\n"},
        CommandLineCase{
            {"-"}, Refuse, false, "talverin: unexpected argument '-'; try 'talverin --help'\n"},
        CommandLineCase{
            {""}, Refuse, false, "talverin: unexpected argument ''; try 'talverin --help'\n"},
        // After "--" an option's name is only a word.
        CommandLineCase{{"--", "--help"},
                        Refuse,
                        false,
                        "talverin: unexpected argument '--help'; try 'talverin --help'\n"},
        CommandLineCase{{"--silent", "--", "x"},
                        Refuse,
                        false,
                        "talverin: unexpected argument 'x'; try 'talverin --help'\n"},
        // A newline or an escape sequence in the word would break the one line.
        CommandLineCase{{"--a\nb\x1b[2J"},
                        Refuse,
                        false,
                        "talverin: unknown option '--a\\nb\\x1b[2J'; try 'talverin --help'\n"}));

TEST(CommandLine, BankAndCheckTakeTheFileAfterThem) {
  const struct {
    std::vector<std::string_view> arguments;
    CommandLineAction action;
    std::string bank;
    std::string check;
    std::string refusal;
  } cases[] = {
      {{"--bank", "ruth.csv"}, Play, "ruth.csv", "", ""},
      {{"--bank=ruth.gift", "--silent"}, Play, "ruth.gift", "", ""},
      {{"--bank=--silent"}, Play, "--silent", "", ""},  // the word after "=", whatever it is
      {{"--bank", "--", "--silent"}, Play, "--silent", "", ""},
      {{"--bank", "-x"}, Play, "-x", "", ""},  // no option the game knows
      // An option between a file option and its file: options come in any order.
      {{"--check", "--format", "gift", "ruth.txt"}, CheckBank, "", "ruth.txt", ""},
      {{"--list", "--category", "Exodus", "r.gift"}, ListBank, "", "r.gift", ""},
      {{"--bank", "--silent", "r.csv"}, Play, "r.csv", "", ""},
      {{"--bank", "--silent"},
       Refuse,
       "",
       "",
       "talverin: a file name must follow '--bank'; try 'talverin --help'\n"},
      {{"--check", "a.csv", "b.csv"},
       Refuse,
       "",
       "",
       "talverin: unexpected argument 'b.csv'; try 'talverin --help'\n"},
      {{"--check", "ruth.csv"}, CheckBank, "", "ruth.csv", ""},
      {{"--check=ruth.csv", "--bank", "x.gift"}, CheckBank, "x.gift", "ruth.csv", ""},
      {{"--check", "a.csv", "--help"}, ShowHelp, "", "a.csv", ""},
      {{"--bank"},
       Refuse,
       "",
       "",
       "talverin: a file name must follow '--bank'; try 'talverin --help'\n"},
      {{"--check="},
       Refuse,
       "",
       "",
       "talverin: a file name must follow '--check'; try 'talverin --help'\n"},
      {{"--bank", ""},
       Refuse,
       "",
       "",
       "talverin: a file name must follow '--bank'; try 'talverin --help'\n"},
      {{"--banks"}, Refuse, "", "", "talverin: unknown option '--banks'; try 'talverin --help'\n"},
  };
  for (const auto& c : cases) {
    const CommandLine result = parseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.action, c.action) << shown;
    if (result.action != Refuse) {
      EXPECT_EQ(result.bankFile, c.bank) << shown;
      EXPECT_EQ(result.checkFile, c.check) << shown;
    }
    EXPECT_EQ(result.refusal, c.refusal) << shown;
  }
}

TEST(CommandLine, ColumnsAreNumbersFromOne) {
  const std::string_view given[] = {"--columns", "2,1,3", "--check", "r.csv"};
  const CommandLine columns = parseCommandLine(given);
  EXPECT_EQ(columns.action, CheckBank);
  EXPECT_EQ(columns.columns, "2,1,3");
  const std::string_view wrong[] = {"--columns=1,1", "--bank", "r.csv"};
  EXPECT_EQ(parseCommandLine(wrong).refusal,
            "talverin: --columns takes the column numbers of the question, the answer and, if "
            "any, the reference, as in 2,1,3, not '1,1'; try 'talverin --help'\n");
}

TEST(CommandLine, ArgvSkipsTheProgramName) {
  const char* argv[] = {"--bogus", "--silent", nullptr};
  const CommandLine result = parseCommandLine(2, argv);
  EXPECT_EQ(result.action, CommandLineAction::Play);
  EXPECT_TRUE(result.silent);
}

TEST(CommandLine, ForgivingIsAWayToPlay) {
  const std::string_view forgivingAndSilent[] = {"--forgiving", "--silent"};
  const CommandLine both = parseCommandLine(forgivingAndSilent);
  EXPECT_EQ(both.action, CommandLineAction::Play);
  EXPECT_TRUE(both.forgiving);
  EXPECT_TRUE(both.silent);
  EXPECT_FALSE(parseCommandLine(std::span<const std::string_view>{}).forgiving);
  const std::string_view withValue[] = {"--forgiving=yes"};
  EXPECT_EQ(parseCommandLine(withValue).action, CommandLineAction::Refuse);
}

// The accessibility and history switches are ways to play, together or alone; --scores is an
// answer of its own.
TEST(CommandLine, PlainContrastReviewAndNoHistoryAreWaysToPlay) {
  const std::string_view all[] = {"--plain", "--contrast", "--review", "--no-history"};
  const CommandLine result = parseCommandLine(all);
  EXPECT_EQ(result.action, CommandLineAction::Play);
  EXPECT_TRUE(result.plain && result.contrast && result.review && result.noHistory);
  const CommandLine none = parseCommandLine(std::span<const std::string_view>{});
  EXPECT_FALSE(none.plain || none.contrast || none.review || none.noHistory);
  const std::string_view scores[] = {"--scores"};
  EXPECT_EQ(parseCommandLine(scores).action, CommandLineAction::ShowScores);
  const std::string_view withValue[] = {"--plain=yes"};
  EXPECT_EQ(parseCommandLine(withValue).action, CommandLineAction::Refuse);
}

// --count N, --count=N and -n N give the first game's count; firstGameCount checks it against the
// questions in use once they are known, and refuses anything but a whole number in range.
TEST(CommandLine, CountTakesTheNumberAfterIt) {
  const std::string_view spaced[] = {"--count", "5", "--silent"};
  const std::string_view joined[] = {"--count=5"};
  const std::string_view shortForm[] = {"-n", "5"};
  for (const auto& words :
       {std::span<const std::string_view>(spaced), std::span<const std::string_view>(joined),
        std::span<const std::string_view>(shortForm)}) {
    const CommandLine result = parseCommandLine(words);
    EXPECT_EQ(result.action, CommandLineAction::Play);
    EXPECT_EQ(result.count, "5");
    EXPECT_EQ(firstGameCount(result, 250).questions, 5);
    EXPECT_EQ(firstGameCount(result, 250).refusal, "");
  }
  EXPECT_EQ(firstGameCount(parseCommandLine(std::span<const std::string_view>{}), 250).questions,
            0);
  const std::string_view missing[] = {"--count"};
  EXPECT_EQ(parseCommandLine(missing).refusal,
            "talverin: a number must follow '--count'; try 'talverin --help'\n");
  const std::string_view missingShort[] = {"-n"};
  EXPECT_EQ(parseCommandLine(missingShort).refusal,
            "talverin: a number must follow '-n'; try 'talverin --help'\n");
  const std::string_view empty[] = {"--count="};
  EXPECT_EQ(parseCommandLine(empty).action, CommandLineAction::Refuse);
}

TEST(CommandLine, CountOutOfRangeIsRefusedWithTheRange) {
  CommandLine line;
  line.count = "250";
  EXPECT_EQ(firstGameCount(line, 250).questions, 250);
  line.count = "007";
  EXPECT_EQ(firstGameCount(line, 250).questions, 7);
  for (const std::string word :
       {"0", "251", "-1", "+3", "2.5", "1e2", " 3", "3 ", "abc", "99999999999999999999999"}) {
    line.count = word;
    const FirstGameCount count = firstGameCount(line, 250);
    EXPECT_EQ(count.questions, 0) << word;
    EXPECT_EQ(count.refusal,
              "talverin: --count takes a whole number from 1 to 250, the questions "
              "available, not '" +
                  word + "'; try 'talverin --help'\n")
        << word;
  }
  line.count = "4";
  EXPECT_EQ(firstGameCount(line, 3).refusal,
            "talverin: --count takes a whole number from 1 to 3, the questions available, not "
            "'4'; try 'talverin --help'\n");
}

// The page takes its count from the address: it says the range, and no --help a visitor could
// not ask for.
TEST(CommandLine, ThePageRefusesACountWithTheRangeAlone) {
  const struct {
    std::string count;
    int available;
    std::string refusal;
  } cases[] = {
      {"", 20, ""},  // no ?count=
      {"20", 20, ""},
      {"21", 20,
       "count=21: the number of questions to ask, a whole number from 1 to 20, the questions "
       "available\n"},
      {"0", 3,
       "count=0: the number of questions to ask, a whole number from 1 to 3, the questions "
       "available\n"},
      {"a\nb", 3,
       "count=a\\nb: the number of questions to ask, a whole number from 1 to 3, the questions "
       "available\n"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.count = c.count;
    EXPECT_EQ(pageCountRefusal(line, c.available), c.refusal) << c.count;
  }
}

// What writeAndClose said on its error stream.
std::string errorsOf(std::FILE* errors) {
  std::rewind(errors);
  std::string said;
  for (int c = std::fgetc(errors); c != EOF; c = std::fgetc(errors)) said += static_cast<char>(c);
  std::fclose(errors);
  return said;
}

TEST(WriteAndClose, AFullDeviceIsAnErrorAndSaysSo) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(writeAndClose(full, usageText(), errors), WriteErrorStatus);
  EXPECT_EQ(errorsOf(errors),
            "talverin: could not write to standard output: No space left on device\n");
}

TEST(WriteAndClose, TextThatArrivesWholeIsASuccess) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* out = fdopen(ends[1], "w");
  ASSERT_NE(out, nullptr);
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(writeAndClose(out, versionText(), errors), 0);
  std::string arrived(versionText().size() + 1, '\0');
  arrived.resize(static_cast<std::size_t>(read(ends[0], arrived.data(), arrived.size())));
  close(ends[0]);
  EXPECT_EQ(arrived, versionText());
  EXPECT_EQ(errorsOf(errors), "");
}

}  // namespace
