// Talverin: a colour quiz on the Hebrew Bible for the terminal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/game_run.h"
#include "app/history_option.h"
#include "app/question_file_option.h"
#include "console/plain_transcript.h"
#include "quiz/built_in_questions.h"
#include "run/posix_controlling_terminal.h"
#include "run/posix_crash_handler.h"
#include "run/posix_stray_output.h"

int main(int argc, char** argv) {
  // Before the terminal check, so that --help and --version work in a pipe.
  CommandLine commandLine = parseCommandLine(argc, argv);
  // A terminal that cannot take a full screen (an editor's shell buffer, a braille console)
  // gets the plain game without being asked.
  commandLine.plain = commandLine.plain || terminalWantsPlainText(std::getenv("TERM"));
  const QuestionFileChoice choice{commandLine.format, commandLine.category, commandLine.columns};
  if (commandLine.action == CommandLineAction::CheckBank) {
    return checkQuestionFile(commandLine.checkFile, choice);
  }
  if (commandLine.action == CommandLineAction::ListBank) {
    return listQuestionFile(commandLine.checkFile, choice);
  }
  if (commandLine.action == CommandLineAction::ShowScores) return showScores();
  if (commandLine.action != CommandLineAction::Play) return answerWithoutPlaying(commandLine);
  // A question file is read, and refused, before the terminal is touched.
  std::optional<QuestionFileReading> questionFile;
  if (!commandLine.bankFile.empty()) {
    questionFile = loadQuestionFile(commandLine.bankFile, choice);
    if (!questionFile) return 1;
  }
  // So is a count beyond the questions in use.
  const FirstGameCount count = firstGameCount(
      commandLine, questionCount(questionFile ? questionFile->list : builtInQuestions()));
  if (!count.refusal.empty()) {
    std::fputs(count.refusal.c_str(), stderr);
    return UsageErrorStatus;
  }
  std::FILE* const scoreOutput = takeControllingTerminal();
  if (scoreOutput == nullptr) {
    std::fputs("talverin: this game needs a terminal; run it in a terminal window.\n", stderr);
    return 1;
  }
  // A sound device that goes away under us (a pipe whose reader quit) must
  // end the sound, not the game.
  std::signal(SIGPIPE, SIG_IGN);
  const CrashHandler crashHandler;
  StrayOutputCapture strayOutput;
  try {
    const int status = runGame(strayOutput, commandLine,
                               questionFile ? questionFile->list : builtInQuestions(), scoreOutput);
    // Once the terminal is back, like the sound's note.
    if (questionFile) reportLeftOut(commandLine.bankFile, *questionFile);
    return status;
  } catch (const std::exception& failure) {
    // The terminal is back by now; what the libraries said may tell more.
    const std::string captured = strayOutput.release();
    std::fwrite(captured.data(), 1, captured.size(), stderr);
    const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
    std::fprintf(stderr, "talverin: the game could not run: %s\n",
                 memory ? "not enough memory" : failure.what());
    return 1;
  }
}
