// Talverin on a web page: the game of the terminal, in the page's emulator, with the music
// rendered by the speaker's worklet.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/review_plan.h"
#include "console/small_window_notice.h"
#include "history/answer_history.h"
#include "history/content_digest.h"
#include "history/game_history.h"
#include "questions/question_file.h"
#include "quiz/game_score.h"
#include "quiz/quiz_run.h"
#include "text/cell_width.h"
#include "web/page_clock.h"
#include "web/page_history_store.h"
#include "web/page_imports.h"
#include "web/page_questions.h"
#include "web/page_terminal.h"
#include "web/page_tone_output.h"

namespace {

// The break requests at which a break stops the music at once.
constexpr int SilentBreakRequests = 2;

#ifdef TALVERIN_PAGE_FILES
// The chosen file's questions, and the history's source for them: the digest of its bytes.
PageQuestions chosenQuestions(std::string_view category, std::string& source) {
  std::string name(talverin_page_question_name_length(), '\0');
  std::string bytes(talverin_page_question_length(), '\0');
  talverin_page_question_copy(name.data(), bytes.data());
  source = contentDigest(bytes);
  return readPageQuestions(name, bytes, category);
}
#endif

// This run's part in the history, as the terminal game's: the browser's storage, the answers
// being kept, and with --review what is asked first.
struct PageRunHistory {
  std::optional<PageHistoryStore> store;  // none with --no-history
  std::string source;
  std::string runId;  // this run's start time and a number of its own, as no process id is there
  std::optional<GameHistory> answers;  // from the first answer on
  bool review = false;
  ReviewPlan plan;

  // Tells the quiz what to ask first and where its answers go.
  void connect(RunSettings& run, const QuestionList& questions) {
    run.review = review;
    run.dueRecords = plan.due;
    run.newRecords = plan.fresh;
    if (!store) return;
    run.answered = [this, &questions](int gameNumber, int recordNumber, bool right) {
      if (!answers) answers.emplace(*store, runId, source);
      answers->record(gameNumber, questionDigestOf(questions, recordNumber), right,
                      std::time(nullptr));
    };
  }
  // What the terminal game tells on standard error after the run, for the summary.
  std::string notices() const {
    std::string lines;
    for (const std::string& notice : {answers ? answers->notice() : std::string(), plan.notice}) {
      if (!notice.empty()) lines += "talverin: " + notice + "\n";
    }
    return lines;
  }
};

PageRunHistory openPageHistory(const CommandLine& settings, const QuestionList& questions,
                               std::string source) {
  PageRunHistory history;
  history.review = settings.review;
  if (settings.noHistory) return history;
  history.store.emplace();
  history.source = std::move(source);
  const std::int64_t now = std::time(nullptr);
  history.runId = std::to_string(now) + "." + std::to_string(std::random_device{}());
  if (settings.review) history.plan = planReview(*history.store, questions, history.source, now);
  return history;
}

// Plays the run; returns what the desktop would leave on the shell's screen: each game's score,
// and what the question file left out.
std::string runPage(int options, const QuestionList* questionFile, int firstGameCount,
                    PageRunHistory& history) {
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
  history.connect(settings, questionFile != nullptr ? *questionFile : builtInQuestions());
  playRun(frontEnd, settings);
  return summary;
}

#ifdef TALVERIN_PAGE_FILES
// The messages of the latest check, for the page, which copies them at once.
std::string checkMessages;
#endif

}  // namespace

#ifdef TALVERIN_PAGE_FILES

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
#endif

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
  std::string source(BuiltInSource);
#ifdef TALVERIN_PAGE_FILES
  if ((options & PageQuestionFile) != 0) questions = chosenQuestions(settings.category, source);
#endif
  const QuestionList* questionFile = questions.reading ? &questions.reading->list : nullptr;
  const int available = questionCount(questionFile ? *questionFile : builtInQuestions());
  const FirstGameCount count = firstGameCount(settings, available);
  // A count the questions cannot give ends the run before it starts, as on the desktop; the
  // page says what it takes, since its visitor has no --help to ask.
  const std::string refusal = settings.refusal + pageCountRefusal(settings, available);
  if (!refusal.empty()) {
    talverin_page_ended(refusal.data(), refusal.size());
    return UsageErrorStatus;
  }
  PageRunHistory history = openPageHistory(
      settings, questionFile ? *questionFile : builtInQuestions(), std::move(source));
  std::string summary = runPage(options, questionFile, count.questions, history);
  if (questions.reading) summary += leftOutLine(questions.name, *questions.reading);
  summary += history.notices();
  talverin_page_ended(summary.data(), summary.size());
  return 0;
}
