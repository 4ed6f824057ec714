// Talverin on a web page: the game of the terminal, in the page's emulator, with the music
// rendered by the speaker's worklet.
#include <emscripten/emscripten.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "console/small_window_notice.h"
#include "questions/question_file.h"
#include "quiz/end_sequence.h"
#include "quiz/game_score.h"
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
  const auto sayEnding = [&terminal] { terminal.showClosingLine(EndingAfterMusicLine); };
  // Without sound nothing is left to play out: a break ends the run at once.
  terminal.onBreak(
      [&](int requests) { answerBreak(requests, ending || !output.audible(), tones, sayEnding); });
  TextConsole console(terminal);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{
      console, random, marks, tunes, tones, localSecondsSinceMidnight(), [&clock] {
        clock.pause(ClosingPause);
      }};
  services.forgiving = (options & PageForgiving) != 0;
  if (questionFile != nullptr) services.questions = questionFile;
  services.firstGameCount = firstGameCount;
  runQuizToItsEnd(services);
  ending = true;
  prepareRunEnd(output.audible(), tones, sayEnding);
  endProgram(tones, [&terminal] { terminal.restore(); });
  if (speaker) speaker->sendIfChanged();
  return scoreLines(services.scores);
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
