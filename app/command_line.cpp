#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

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

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view word = arguments[at];
    // A lone "-" is an operand by Unix custom (it names standard input).
    const bool isOption = !optionsEnded && word.size() > 1 && word.front() == '-';
    if (!isOption) return refused("unexpected argument", word);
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
    } else if (isFileOption(word, "--bank") || isFileOption(word, "--check") ||
               isFileOption(word, "--list")) {
      const bool check = isFileOption(word, "--check");
      const bool list = isFileOption(word, "--list");
      const std::string_view option = check ? "--check" : list ? "--list" : "--bank";
      const std::optional<std::string> file = fileOption(option, arguments, at);
      if (!file) return refused("a file name must follow", option);
      if (check || list) {
        result.action = check ? CommandLineAction::CheckBank : CommandLineAction::ListBank;
        result.checkFile = *file;
      } else {
        result.bankFile = *file;
      }
    } else if (isFileOption(word, "--format")) {
      const std::optional<std::string> format = fileOption("--format", arguments, at);
      if (!format) return refused("csv or gift must follow", "--format");
      if (*format != "csv" && *format != "gift")
        return refused("--format takes csv or gift, not", *format);
      result.format = *format;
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
  return result;
}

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
  result.refusal = "talverin: --count takes a whole number from 1 to " + std::to_string(available) +
                   ", the questions available, not '" + shownText(word) + "'" +
                   std::string(HelpHint);
  return result;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseCommandLine(arguments);
}

std::string usageText() {
  return "Usage: talverin [--silent] [--forgiving] [--count N]\n"
         "       talverin [--silent] [--forgiving] [--count N] [--format csv|gift]\n"
         "                [--category NAME] --bank FILE\n"
         "       talverin [--format csv|gift] [--category NAME] --check FILE\n"
         "       talverin [--format csv|gift] [--category NAME] --list FILE\n"
         "A colour quiz on the Hebrew Bible for the terminal.\n"
         "\n"
         "  --silent      play with no sound at all, with the same timing\n"
         "  --forgiving   take an answer typed in another letter case, without its accents\n"
         "                or with spaces before or after it as right\n"
         "  -n, --count N ask N questions in the first game without asking how many\n"
         "  --bank FILE   play the questions of FILE instead of the built-in ones\n"
         "  --check FILE  say how many questions FILE holds and what it leaves out, then leave\n"
         "  --list FILE   print every question of FILE as the game asks it, then leave\n"
         "  --format F    read FILE as csv or gift, whatever its name\n"
         "  --category NAME\n"
         "                ask only the questions of FILE under its $CATEGORY NAME\n"
         "  -h, --help    show this help and leave\n"
         "  --version     show the version and leave\n"
         "\n"
         "A question file is CSV (FILE.csv) or GIFT (FILE.gift); FILE.txt is read as GIFT\n"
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
