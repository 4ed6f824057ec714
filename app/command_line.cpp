#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "questions/csv_reader.h"
#include "text/shown_text.h"

#ifndef TALVERIN_VERSION
#error "the build defines TALVERIN_VERSION as the project's version"
#endif

namespace {

constexpr std::string_view HelpHint = "; try 'talverin --help'\n";

CommandLine refused(std::string_view what, std::string_view word) {
  CommandLine result;
  result.action = CommandLineAction::Refuse;
  result.refusal = "talverin: ";
  result.refusal += what;
  result.refusal += " '";
  result.refusal += shownText(word);
  result.refusal += "'";
  result.refusal += HelpHint;
  return result;
}

// "--bank FILE" or "--bank=FILE": the file named, or nothing when the name is missing. Moves
// `at` past the words it took.
std::optional<std::string> fileOption(std::string_view option,
                                      std::span<const std::string_view> arguments,
                                      std::size_t& at) {
  const std::string_view word = arguments[at];
  if (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=') {
    const std::string_view name = word.substr(option.size() + 1);
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  if (at + 1 >= arguments.size() || arguments[at + 1].empty()) return std::nullopt;
  return std::string(arguments[++at]);
}

bool isFileOption(std::string_view word, std::string_view option) {
  return word == option ||
         (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=');
}

// Whether the word is one of the game's options: then it is no file name.
bool isKnownOption(std::string_view word) {
  static constexpr std::string_view Flags[] = {"--",       "--help",      "-h", "--version",
                                               "--silent", "--forgiving", "-n"};
  static constexpr std::string_view Valued[] = {"--bank",     "--check",   "--list", "--format",
                                                "--category", "--columns", "--count"};
  for (const std::string_view flag : Flags) {
    if (word == flag) return true;
  }
  for (const std::string_view option : Valued) {
    if (isFileOption(word, option)) return true;
  }
  return false;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine result;
  bool optionsEnded = false;
  // A file option followed by another option (`--check --format gift FILE`) takes the first
  // operand after it as its file, so that options come in any order.
  std::vector<std::string_view> waiting;
  auto giveFile = [&](std::string_view option, std::string file) {
    if (option == "--bank") {
      result.bankFile = std::move(file);
    } else {
      result.checkFile = std::move(file);
    }
  };
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view word = arguments[at];
    // A lone "-" is an operand by Unix custom (it names standard input).
    const bool isOption = !optionsEnded && word.size() > 1 && word.front() == '-';
    if (!isOption) {
      if (waiting.empty() || word.empty()) return refused("unexpected argument", word);
      giveFile(waiting.front(), std::string(word));
      waiting.erase(waiting.begin());
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      result.action = CommandLineAction::ShowHelp;
      return result;
    } else if (word == "--version") {
      result.action = CommandLineAction::ShowVersion;
      return result;
    } else if (word == "--silent") {
      result.silent = true;
    } else if (word == "--forgiving") {
      result.forgiving = true;
    } else if (word == "--plain") {
      result.plain = true;
    } else if (word == "--contrast") {
      result.contrast = true;
    } else if (word == "--no-history") {
      result.noHistory = true;
    } else if (word == "--review") {
      result.review = true;
    } else if (word == "--scores") {
      result.action = CommandLineAction::ShowScores;
    } else if (isFileOption(word, "--bank") || isFileOption(word, "--check") ||
               isFileOption(word, "--list")) {
      const bool check = isFileOption(word, "--check");
      const bool list = isFileOption(word, "--list");
      const std::string_view option = check ? "--check" : list ? "--list" : "--bank";
      if (check || list) {
        result.action = check ? CommandLineAction::CheckBank : CommandLineAction::ListBank;
      }
      if (word == option && at + 1 < arguments.size() && isKnownOption(arguments[at + 1])) {
        waiting.push_back(option);
        continue;
      }
      std::optional<std::string> file = fileOption(option, arguments, at);
      if (!file) return refused("a file name must follow", option);
      giveFile(option, std::move(*file));
    } else if (isFileOption(word, "--format")) {
      const std::optional<std::string> format = fileOption("--format", arguments, at);
      if (!format) return refused("csv, gift, aiken or xml must follow", "--format");
      if (*format != "csv" && *format != "gift" && *format != "aiken" && *format != "xml")
        return refused("--format takes csv, gift, aiken or xml, not", *format);
      result.format = *format;
    } else if (isFileOption(word, "--columns")) {
      const std::optional<std::string> columns = fileOption("--columns", arguments, at);
      if (!columns)
        return refused(
            "the question's, the answer's and the reference's column numbers must follow",
            "--columns");
      if (!parseColumnNumbers(*columns)) {
        return refused(
            "--columns takes the column numbers of the question, the answer and, if any, the "
            "reference, as in 2,1,3, not",
            *columns);
      }
      result.columns = *columns;
    } else if (isFileOption(word, "--count") || word == "-n") {
      const std::optional<std::string> count = fileOption("--count", arguments, at);
      if (!count) return refused("a number must follow", word == "-n" ? "-n" : "--count");
      result.count = *count;
    } else if (isFileOption(word, "--category")) {
      const std::optional<std::string> category = fileOption("--category", arguments, at);
      if (!category) return refused("a category's name must follow", "--category");
      result.category = *category;
    } else {
      return refused("unknown option", word);
    }
  }
  if (!waiting.empty()) return refused("a file name must follow", waiting.front());
  return result;
}

namespace {

// The counts a first game can have, in the words both the terminal's and the page's refusals use.
std::string countRange(int available) {
  return "a whole number from 1 to " + std::to_string(available) + ", the questions available";
}

}  // namespace

FirstGameCount firstGameCount(const CommandLine& commandLine, int available) {
  FirstGameCount result;
  if (commandLine.count.empty()) return result;
  const std::string& word = commandLine.count;
  // Digits only: no sign, no spaces, no fraction, no exponent; leading zeros are no matter.
  long value = 0;
  bool whole = word.find_first_not_of("0123456789") == std::string::npos;
  for (const char c : word) {
    if (!whole) break;
    value = value * 10 + (c - '0');
    if (value > available) break;
  }
  if (whole && value >= 1 && value <= available) {
    result.questions = static_cast<int>(value);
    return result;
  }
  result.refusal = "talverin: --count takes " + countRange(available) + ", not '" +
                   shownText(word) + "'" + std::string(HelpHint);
  return result;
}

std::string pageCountRefusal(const CommandLine& commandLine, int available) {
  if (firstGameCount(commandLine, available).refusal.empty()) return "";
  return "count=" + shownText(commandLine.count) + ": the number of questions to ask, " +
         countRange(available) + "\n";
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseCommandLine(arguments);
}

std::string usageText() {
  return "Usage: talverin [--silent] [--forgiving] [--count N]\n"
         "       talverin [--silent] [--forgiving] [--count N] [--format F]\n"
         "                [--category NAME] [--columns Q,A,R] --bank FILE\n"
         "       talverin [--format F] [--category NAME] [--columns Q,A,R]\n"
         "                --check FILE | --list FILE\n"
         "       talverin --scores\n"
         "Each way of playing also takes --plain, --contrast, --review and --no-history.\n"
         "A colour quiz on the Hebrew Bible for the terminal.\n"
         "\n"
         "  --silent      play with no sound at all, with the same timing\n"
         "  --forgiving   take an answer typed in another letter case, without its accents\n"
         "                or with spaces before or after it as right\n"
         "  -n, --count N ask N questions in the first game without asking how many\n"
         "  --plain       play in plain lines of text, for a screen reader or a braille\n"
         "                display (also when TERM is dumb or unset)\n"
         "  --contrast    show every colour pair at 4.5:1 contrast or more, on a\n"
         "                256-colour terminal\n"
         "  --review      ask first the questions due again by your own answers, then new ones\n"
         "  --no-history  keep nothing of this run's answers\n"
         "  --scores      print your past games and each source's totals, then leave\n"
         "  --bank FILE   play the questions of FILE instead of the built-in ones\n"
         "  --check FILE  say how many questions FILE holds and what it leaves out, then leave\n"
         "  --list FILE   print every question of FILE as the game asks it, then leave\n"
         "  --format F    read FILE as csv, gift, aiken or xml, whatever its name\n"
         "  --category NAME\n"
         "                ask only the questions of FILE under its $CATEGORY NAME\n"
         "  --columns Q,A,R\n"
         "                take a CSV file's question from column Q, its answer from A and\n"
         "                its reference, if any, from R (counting from 1)\n"
         "  -h, --help    show this help and leave\n"
         "  --version     show the version and leave\n"
         "\n"
         "A question file is CSV (FILE.csv), GIFT (FILE.gift), Moodle XML or Aiken; the\n"
         "last two are known by their text whatever the name, and FILE.txt is read as GIFT\n"
         "when it has answer blocks, as CSV otherwise.\n"
         "\n"
         "How to play: man 6 talverin\n";
}

std::string versionText() { return std::string("talverin ") + TALVERIN_VERSION + "\n"; }

int answerWithoutPlaying(const CommandLine& commandLine) {
  switch (commandLine.action) {
    case CommandLineAction::ShowHelp:
      return writeAndClose(stdout, usageText(), stderr);
    case CommandLineAction::ShowVersion:
      return writeAndClose(stdout, versionText(), stderr);
    case CommandLineAction::Refuse:
      std::fputs(commandLine.refusal.c_str(), stderr);
      return UsageErrorStatus;
    case CommandLineAction::Play:
    case CommandLineAction::CheckBank:
    case CommandLineAction::ListBank:
    case CommandLineAction::ShowScores:
      break;
  }
  return 0;
}

int writeAndClose(std::FILE* out, std::string_view text, std::FILE* errors) {
  // The first failure's reason is the one worth telling; closing flushes what is buffered.
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  written = std::fflush(out) == 0 && written;
  int failure = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written) return 0;
  std::fprintf(errors, "talverin: could not write to standard output: %s\n",
               failure != 0 ? std::strerror(failure) : "write error");
  return WriteErrorStatus;
}
