#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/game_session.h"
#include "tests/e2e/piped_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// How the game is started: from a script (no terminal at all) or in a terminal window.
enum class Where { Pipe, Terminal };

struct OptionCase {
  std::vector<std::string> arguments;  // after the program name
  Where where;
  int exitCode;
  std::string out;   // Pipe: a pattern the whole of standard output matches
  std::string err;   // Pipe: ... and standard error
  bool soundDevice;  // Terminal: whether the audio device was opened
};

void PrintTo(const OptionCase& c, std::ostream* out) {
  *out << (c.where == Where::Pipe ? "piped:" : "in a terminal:") << " talverin";
  for (const auto& word : c.arguments) *out << " '" << word << "'";
}

bool matchesWhole(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

std::vector<std::string> commandWith(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{TALVERIN_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// In a terminal the game starts: the title, then the count prompt once the opening tune has had
// its time, whether it was heard or not. Ctrl+C twice ends it.
void playUntilTheCountPrompt(const OptionCase& c) {
  const std::string audioFile = "/tmp/talverin-options-" + std::to_string(getpid()) + ".raw";
  unlink(audioFile.c_str());
  SessionOptions options = gameOptions();
  options.command = commandWith(c.arguments);
  useAudioFile(options.environment, audioFile);
  const auto started = std::chrono::steady_clock::now();
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("T A L V E R I N"));
  ASSERT_TRUE(game.waitFor([](const VtSession& s) {
    return s.cursor().visible && s.rowTrimmed(24) + " " == std::string(CountPrompt);
  }));
  expectCountPromptAfterOpening(started);
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(5s), exitedWith(c.exitCode));
  EXPECT_EQ(fileExists(audioFile), c.soundDevice);
  unlink(audioFile.c_str());
}

class GameOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(GameOptions, AnswerAsAUnixProgramDoes) {
  const OptionCase& c = GetParam();
  if (c.where == Where::Terminal) {
    playUntilTheCountPrompt(c);
    return;
  }
  const PipedRun run = runPiped(commandWith(c.arguments), defaultEnvironment());
  EXPECT_EQ(run.status, exitedWith(c.exitCode));
  EXPECT_TRUE(matchesWhole(run.out, c.out)) << "standard output:\n" << run.out;
  EXPECT_TRUE(matchesWhole(run.err, c.err)) << "standard error:\n" << run.err;
}

const std::string NeedsATerminal = "talverin: this game needs a terminal[^\n]*\n";
const std::string Usage =
    "Usage: talverin \\[--silent\\] \\[--forgiving\\] \\[--count N\\]\n"
    "[^]*--silent[^]*--forgiving[^]*-n, --count N[^]*-h, --help[^]*--version[^]*\n";
const std::string CountRange =
    "talverin: --count takes a whole number from 1 to 250, the questions available, not ";

INSTANTIATE_TEST_SUITE_P(
    Table, GameOptions,
    ::testing::Values(
        OptionCase{{"--help"}, Where::Pipe, 0, Usage, "", false},
        OptionCase{{"-h"}, Where::Pipe, 0, Usage, "", false},
        OptionCase{{"--version"}, Where::Pipe, 0, "talverin [0-9]+\\.[0-9]+\\.[0-9]+\n", "", false},
        OptionCase{{"--foo"},
                   Where::Pipe,
                   2,
                   "",
                   "talverin: unknown option '--foo'; try 'talverin --help'\n",
                   false},
        OptionCase{{"quiz"},
                   Where::Pipe,
                   2,
                   "",
                   "talverin: unexpected argument 'quiz'; try 'talverin --help'\n",
                   false},
        OptionCase{{"--", "--help"},
                   Where::Pipe,
                   2,
                   "",
                   "talverin: unexpected argument '--help'; try 'talverin --help'\n",
                   false},
        // "--" alone only ends the options: the game goes on as without it.
        OptionCase{{"--"}, Where::Pipe, 1, "", NeedsATerminal, false},
        OptionCase{{"--silent"}, Where::Pipe, 1, "", NeedsATerminal, false},
        // A count in range goes on to the terminal; one out of range is refused before it.
        OptionCase{{"--count", "250"}, Where::Pipe, 1, "", NeedsATerminal, false},
        OptionCase{{"-n", "1"}, Where::Pipe, 1, "", NeedsATerminal, false},
        OptionCase{{"--count=251"},
                   Where::Pipe,
                   2,
                   "",
                   CountRange + "'251'; try 'talverin --help'\n",
                   false},
        OptionCase{
            {"-n", "0"}, Where::Pipe, 2, "", CountRange + "'0'; try 'talverin --help'\n", false},
        OptionCase{{"--count", "2.5"},
                   Where::Pipe,
                   2,
                   "",
                   CountRange + "'2\\.5'; try 'talverin --help'\n",
                   false},
        OptionCase{{"--count"},
                   Where::Pipe,
                   2,
                   "",
                   "talverin: a number must follow '--count'; try 'talverin --help'\n",
                   false},
        OptionCase{{}, Where::Terminal, 0, "", "", true},
        OptionCase{{"--silent"}, Where::Terminal, 0, "", "", false}));

// Output that never arrived is no success: into a full device the help and the version fail,
// and say why on standard error.
TEST(GameOptionsOutput, WritingIntoAFullDeviceFailsWithAMessage) {
  for (const std::string option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    const PipedRun run =
        runPiped({"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", TALVERIN_PATH, option},
                 defaultEnvironment());
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "talverin: could not write to standard output: No space left on device\n");
  }
}

}  // namespace
}  // namespace e2e
