// Talverin on a web page: the game of the terminal, in the page's emulator, with the music
// rendered by the speaker's worklet.
#include <emscripten/emscripten.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/small_window_notice.h"
#include "quiz/end_sequence.h"
#include "quiz/quiz_run.h"
#include "quiz/random_source.h"
#include "sound/tone_queue.h"
#include "web/page_clock.h"
#include "web/page_imports.h"
#include "web/page_questions.h"
#include "web/page_terminal.h"
#include "web/page_tone_output.h"

namespace {

// The short wait between the rating and the closing tune, as on the desktop.
constexpr auto ClosingPause = std::chrono::milliseconds(300);

PageQuestions chosenQuestions() {
  std::string name(talverin_page_question_name_length(), '\0');
  std::string bytes(talverin_page_question_length(), '\0');
  talverin_page_question_copy(name.data(), bytes.data());
  return readPageQuestions(name, bytes);
}

void runPage(int options, const QuestionList* questionFile) {
  PageTerminal terminal;
  std::unique_ptr<PageToneOutput> speaker;
  PageClock clock(
      [&speaker] {
        if (speaker) speaker->sendIfChanged();
      },
      [&terminal] { terminal.serviceEvents(); });
  ToneQueue tones(clock);
  NoToneOutput silence;
  if ((options & PageSilent) == 0) speaker = std::make_unique<PageToneOutput>(tones.schedule());
  ToneOutput& output = speaker ? static_cast<ToneOutput&>(*speaker) : silence;
  tones.connect(&output);
  tones.halt();
  bool ending = false;
  terminal.onBreak([&](int requests) {
    // As on the desktop: a second break, or one while the run ends, stops the music at once; the
    // first says so while music is left.
    if (ending || requests >= 2) {
      tones.abort();
    } else if (tones.busy()) {
      terminal.showClosingLine(EndingAfterMusicLine);
    }
  });
  TextConsole console(terminal);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{
      console, random, marks, tunes, tones, localSecondsSinceMidnight(), [&clock] {
        clock.pause(ClosingPause);
      }};
  services.forgiving = (options & PageForgiving) != 0;
  services.questionFile = questionFile;
  runQuizToItsEnd(services);
  ending = true;
  if (!output.audible()) {
    tones.abort();
  } else if (tones.busy()) {
    terminal.showClosingLine(EndingAfterMusicLine);
  }
  endProgram(tones, [&terminal] { terminal.restore(); });
  if (speaker) speaker->sendIfChanged();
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

int main() {
  const int options = talverin_page_options();
  PageQuestions questions;
  if ((options & PageQuestionFile) != 0) questions = chosenQuestions();
  runPage(options, questions.reading ? &questions.reading->list : nullptr);
  talverin_page_ended();
  return 0;
}
