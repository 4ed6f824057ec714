// Talverin on a web page: the game of the terminal, in the page's emulator, with the music
// rendered by the speaker's worklet.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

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

PageQuestions chosenQuestions() {
  std::string name(talverin_page_question_name_length(), '\0');
  std::string bytes(talverin_page_question_length(), '\0');
  talverin_page_question_copy(name.data(), bytes.data());
  return readPageQuestions(name, bytes);
}

// Plays the run; returns what the desktop would leave on the shell's screen: each game's score,
// and what the question file left out.
std::string runPage(int options, const QuestionList* questionFile) {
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
      .listenForBreaks = [&terminal](RunFrontEnd::BreakHook hook) { terminal.onBreak(hook); },
      .showClosingLine = [&terminal](std::string_view line) { terminal.showClosingLine(line); },
      .restoreDisplay = [&terminal] { terminal.restore(); },
      .terminalClosed = {},
      .afterEnd =
          [&](const std::vector<GameScore>& scores, const ToneOutput&) {
            if (speaker != nullptr) speaker->sendIfChanged();
            speaker = nullptr;  // the output goes with the run
            summary = scoreLines(scores);
          },
  };
  RunSettings settings{.forgiving = (options & PageForgiving) != 0};
  if (questionFile != nullptr) settings.questions = questionFile;
  playRun(frontEnd, settings);
  return summary;
}

// The messages of the latest check, for the page, which copies them at once.
std::string checkMessages;

}  // namespace

// For the page's file picker: whether the game can play this file; its messages follow.
extern "C" EMSCRIPTEN_KEEPALIVE int talverin_check_questions(const char* name, const char* bytes,
                                                             std::size_t length) {
  PageQuestions checked = readPageQuestions(name, std::string_view(bytes, length));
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

int main() {
  const int options = talverin_page_options();
  PageQuestions questions;
  if ((options & PageQuestionFile) != 0) questions = chosenQuestions();
  std::string summary = runPage(options, questions.reading ? &questions.reading->list : nullptr);
  if (questions.reading) summary += leftOutLine(questions.name, *questions.reading);
  talverin_page_ended(summary.data(), summary.size());
  return 0;
}
