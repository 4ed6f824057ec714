#include "app/game_run.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "audio/audio_output.h"
#include "console/posix_terminal.h"
#include "quiz/quiz_run.h"
#include "run/posix_signals.h"
#include "run/run_clock.h"
#include "sound/game_clock.h"

namespace {

extern "C" void noteContinue(void* clock, std::int64_t monotonicNs) {
  static_cast<GameClock*>(clock)->continuedAt(monotonicNs);
}

}  // namespace

int runGame(StrayOutputCapture& strayOutput, const CommandLine& settings,
            const QuestionList& questions) {
  RunSignals signals;
  GameClock clock;
  signals.onContinue(&noteContinue, &clock);
  PosixTerminal terminal(signals);
  RunClock soundClock(clock, terminal);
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
          [&strayOutput](const std::vector<GameScore>& scores, const ToneOutput& output) {
            strayOutput.release();
            std::fputs(scoreLines(scores).c_str(), stdout);
            if (const std::string note = output.statusMessage(); !note.empty()) {
              std::fprintf(stderr, "talverin: %s\n", note.c_str());
            }
          },
  };
  playRun(frontEnd,
          {.forgiving = settings.forgiving,
           .questions = &questions,
           .firstGameCount = firstGameCount(settings, questionCount(questions)).questions});
  return 0;
}
