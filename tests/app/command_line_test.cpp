#include "app/command_line.h"

#include <gtest/gtest.h>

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
        CommandLineCase{
            {"-h"}, Refuse, false, "talverin: unknown option '-h'; try 'talverin --help'\n"},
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
                        "talverin: unknown option '--a\\x0ab\\x1b[2J'; try 'talverin --help'\n"}));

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
      {{"--bank", "--silent"}, Play, "--silent", "", ""},  // the next word, whatever it is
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

TEST(CommandLine, ArgvSkipsTheProgramName) {
  const char* argv[] = {"--bogus", "--silent", nullptr};
  const CommandLine result = parseCommandLine(2, argv);
  EXPECT_EQ(result.action, CommandLineAction::Play);
  EXPECT_TRUE(result.silent);
}

}  // namespace
