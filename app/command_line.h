#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// What the player asked for on the command line.
enum class CommandLineAction {
  Play,         // start the game
  ShowHelp,     // print the usage and leave
  ShowVersion,  // print the name and version and leave
  CheckBank,    // read the question file `checkFile`, say what it holds, and leave
  ListBank,     // read the question file `checkFile`, print every question it asks, and leave
  ShowScores,   // print the past games from the history and each source's totals, and leave
  Refuse,       // print `refusal` and leave with UsageErrorStatus
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::Play;
  bool silent = false;     // play with no sound at all (the same timing, no audio device opened)
  bool forgiving = false;  // judge answers regardless of letter case and surrounding spaces
  bool plain = false;      // play in plain lines of text: for screen readers and dumb terminals
  bool noHistory = false;  // keep nothing of this run's answers
  bool contrast = false;   // every colour pair at 4.5:1 or more (WCAG AA)
  bool review = false;     // ask the questions due again first, then new ones
  std::string bankFile;    // play this question file's questions instead of the built-in ones
  std::string checkFile;   // for CheckBank and ListBank
  std::string format;      // "csv" or "gift" from --format; empty: the file's name or text says
  std::string category;    // play only the questions under this category of the file
  std::string columns;     // from --columns: a CSV file's question, answer and reference columns
  std::string count;       // from --count (-n): the first game's number of questions, as typed;
                           // empty: the first game asks for it
  std::string refusal;     // for Refuse: the one line for standard error, newline included
};

// The exit status for a command line the game does not understand, as Unix tools use it.
constexpr int UsageErrorStatus = 2;

// Reads the arguments after the program name, left to right: the first of --help, --version or
// a word the game does not take decides, so `talverin --help --bogus` still helps. After "--"
// every word is an operand, and the game takes none. --bank, --check and --list take the next
// word as their file (or what follows "="), --format its format, --category its name and
// --count (-n) its number, which firstGameCount checks against the questions in use.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);
CommandLine parseCommandLine(int argc, const char* const* argv);

// The first game's number of questions from --count, once the questions in use are known:
// `available` of them. 0 without --count; for a count that is not a whole number from 1 to
// `available`, the refusal line (for standard error, with the range) in `refusal`.
struct FirstGameCount {
  int questions = 0;
  std::string refusal;
};
FirstGameCount firstGameCount(const CommandLine& commandLine, int available);
// The same refusal for the page, whose count comes from its address (?count=N) and whose
// visitor has no --help to ask: the range the count must be in, without the hint; empty for a
// count firstGameCount takes.
std::string pageCountRefusal(const CommandLine& commandLine, int available);

// The text --help prints on standard output.
std::string usageText();
// The line --version prints on standard output: the name and the version.
std::string versionText();

// Prints what an action other than Play asks for and returns the exit status for it.
int answerWithoutPlaying(const CommandLine& commandLine);

// The exit status when the help or the version could not be written.
constexpr int WriteErrorStatus = 1;

// Writes `text` to `out` and closes it. Text that did not all reach its file (a full disk, a
// closed descriptor) is said on `errors` and gives WriteErrorStatus, so that a script is not
// told of a success whose output was lost; otherwise 0.
int writeAndClose(std::FILE* out, std::string_view text, std::FILE* errors);
