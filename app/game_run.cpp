#include "app/game_run.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/history_option.h"
#include "audio/audio_output.h"
#include "console/posix_plain_terminal.h"
#include "console/posix_terminal.h"
#include "quiz/quiz_run.h"
#include "run/posix_signals.h"
#include "run/run_clock.h"
#include "sound/game_clock.h"

namespace {

extern "C" void noteContinue(void* clock, std::int64_t monotonicNs) {
  static_cast<GameClock*>(clock)->continuedAt(monotonicNs);
}

// The run on `terminal`, the full screen or plain lines: both take the same hooks.
template <class GameTerminal>
int playOn(GameTerminal& terminal, GameClock& clock, const CommandLine& settings,
           const QuestionList& questions, StrayOutputCapture& strayOutput, std::FILE* scoreOutput,
           RunHistory& history) {
  RunClock soundClock(clock, terminal);
  int status = 0;
  RunFrontEnd frontEnd{
      .terminal = terminal,
      .clock = soundClock,
      .openOutput = [&](const SharedSchedule& schedule) -> std::unique_ptr<ToneOutput> {
        // Silent: the audio library is never loaded and no device is opened.
        if (settings.silent) return std::make_unique<NoToneOutput>();
        return openAudioOutput(schedule, clock);
      },
      .listenForBreaks =
          [&](RunFrontEnd::BreakHook onBreak) {
            terminal.setHooks({
                .onBreak = std::move(onBreak),
                .stopping = [&clock](std::int64_t at) { clock.freeze(at); },
                .resumed = [&clock](std::int64_t at) { clock.thaw(at); },
            });
          },
      .showClosingLine = [&terminal](std::string_view line) { terminal.showClosingLine(line); },
      .restoreDisplay = [&terminal] { terminal.restore(); },
      // The end of a hang-up.
      .terminalClosed = [] { dieOfSignal(SIGHUP); },
      .afterEnd =
          [&](const std::vector<GameCounters>& scores, const ToneOutput& output) {
            strayOutput.release();
            // Scores sent to a file or a pipe that could not take them are lost: the run says
            // so, and does not end as a success.
            status = writeAndClose(scoreOutput, scoreLines(scores), stderr);
            if (const std::string note = output.statusMessage(); !note.empty()) {
              std::fprintf(stderr, "talverin: %s\n", note.c_str());
            }
            std::fputs(historyNotices(history).c_str(), stderr);
          },
  };
  RunSettings run{.forgiving = settings.forgiving,
                  .questions = &questions,
                  .firstGameCount = firstGameCount(settings, questionCount(questions)).questions};
  connectHistory(history, run, questions);
  playRun(frontEnd, run);
  return status;
}

}  // namespace

int runGame(StrayOutputCapture& strayOutput, const CommandLine& settings,
            const QuestionList& questions, std::FILE* scoreOutput) {
  RunHistory history = openRunHistory(settings, questions, std::time(nullptr));
  RunSignals signals;
  GameClock clock;
  signals.onContinue(&noteContinue, &clock);
  if (settings.plain) {
    PlainTerminal terminal(signals);
    return playOn(terminal, clock, settings, questions, strayOutput, scoreOutput, history);
  }
  PosixTerminal terminal(signals, settings.contrast);
  return playOn(terminal, clock, settings, questions, strayOutput, scoreOutput, history);
}
