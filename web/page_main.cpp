// Talverin on a web page: the game of the terminal, in the page's emulator, with the music
// rendered by the speaker's worklet.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "console/small_window_notice.h"
#include "questions/question_file.h"
#include "quiz/game_score.h"
#include "quiz/quiz_run.h"
#include "text/cell_width.h"
#include "web/page_clock.h"
#include "web/page_imports.h"
#include "web/page_questions.h"
#include "web/page_terminal.h"
#include "web/page_tone_output.h"

namespace {

// The break requests at which a break stops the music at once.
constexpr int SilentBreakRequests = 2;

PageQuestions chosenQuestions(std::string_view category) {
  std::string name(talverin_page_question_name_length(), '\0');
  std::string bytes(talverin_page_question_length(), '\0');
  talverin_page_question_copy(name.data(), bytes.data());
  return readPageQuestions(name, bytes, category);
}

// Plays the run; returns what the desktop would leave on the shell's screen: each game's score,
// and what the question file left out.
std::string runPage(int options, const QuestionList* questionFile, int firstGameCount) {
  PageTerminal terminal;
  PageToneOutput* speaker = nullptr;  // the run's output, unless silent
  PageClock clock(
      [&speaker] {
        if (speaker != nullptr) speaker->sendIfChanged();
      },
      [&terminal] { terminal.serviceEvents(); });
  std::string summary;
  RunFrontEnd frontEnd{
      .terminal = terminal,
      .clock = clock,
      .openOutput = [&](const SharedSchedule& schedule) -> std::unique_ptr<ToneOutput> {
        if ((options & PageSilent) != 0) return std::make_unique<NoToneOutput>();
        auto output = std::make_unique<PageToneOutput>(schedule);
        speaker = output.get();
        return output;
      },
      // Without sound nothing is left to play out: the first break is as the second, which ends
      // the run at once.
      .listenForBreaks =
          [&terminal, options](RunFrontEnd::BreakHook hook) {
            const bool silent = (options & PageSilent) != 0;
            terminal.onBreak([hook, silent](int requests) {
              hook(silent ? std::max(requests, SilentBreakRequests) : requests);
            });
          },
      .showClosingLine = [&terminal](std::string_view line) { terminal.showClosingLine(line); },
      .restoreDisplay = [&terminal] { terminal.restore(); },
      .terminalClosed = {},
      .afterEnd =
          [&](const std::vector<GameCounters>& scores, const ToneOutput&) {
            if (speaker != nullptr) speaker->sendIfChanged();
            speaker = nullptr;  // the output goes with the run
            summary = scoreLines(scores);
          },
  };
  RunSettings settings{.forgiving = (options & PageForgiving) != 0,
                       .firstGameCount = firstGameCount};
  if (questionFile != nullptr) settings.questions = questionFile;
  playRun(frontEnd, settings);
  return summary;
}

// The messages of the latest check, for the page, which copies them at once.
std::string checkMessages;

}  // namespace

// For the page's file picker: whether the game can play this file; its messages follow.
extern "C" EMSCRIPTEN_KEEPALIVE int talverin_check_questions(const char* name, const char* bytes,
                                                             std::size_t length,
                                                             const char* category) {
  PageQuestions checked = readPageQuestions(name, std::string_view(bytes, length), category);
  checkMessages = std::move(checked.messages);
  return checked.reading ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* talverin_question_messages() {
  return checkMessages.c_str();
}

// The notice for a window too narrow for 80 legible columns: the terminal's own, for a window of
// `rows` by `columns` cells, as lines.
extern "C" EMSCRIPTEN_KEEPALIVE const char* talverin_small_window_notice(int rows, int columns) {
  static std::string notice;  // handed to the page, which copies it at once
  notice.clear();
  for (const std::string& line : smallWindowNotice(rows, columns, columns)) notice += line + "\n";
  return notice.c_str();
}

// For the page's emulator, which draws with the game's widths: the cells of a character, NoCell
// (-1) for one the game never prints.
extern "C" EMSCRIPTEN_KEEPALIVE int talverin_cell_width(int codePoint) {
  return codePoint < 0 ? NoCell : cellWidth(static_cast<char32_t>(codePoint));
}

// The page's arguments are the terminal's --count and --category (from ?count= and ?category=).
int main(int argc, char** argv) {
  const CommandLine settings = parseCommandLine(argc, argv);
  const int options = talverin_page_options();
  PageQuestions questions;
  if ((options & PageQuestionFile) != 0) questions = chosenQuestions(settings.category);
  const QuestionList* questionFile = questions.reading ? &questions.reading->list : nullptr;
  const FirstGameCount count =
      firstGameCount(settings, questionCount(questionFile ? *questionFile : builtInQuestions()));
  // A count the questions cannot give ends the run before it starts, as on the desktop.
  const std::string refusal = settings.refusal + count.refusal;
  if (!refusal.empty()) {
    talverin_page_ended(refusal.data(), refusal.size());
    return UsageErrorStatus;
  }
  std::string summary = runPage(options, questionFile, count.questions);
  if (questions.reading) summary += leftOutLine(questions.name, *questions.reading);
  talverin_page_ended(summary.data(), summary.size());
  return 0;
}
