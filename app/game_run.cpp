#include "app/game_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/typing_terminal.h"
#include "audio/audio_output.h"
#include "console/ncurses_terminal.h"
#include "errors/program_error.h"
#include "quiz/end_sequence.h"
#include "quiz/game_score.h"
#include "quiz/quiz_run.h"
#include "run/posix_signals.h"
#include "run/run_clock.h"
#include "sound/game_clock.h"
#include "sound/tone_queue.h"

namespace {

// The short wait between the rating and the closing tune.
constexpr auto ClosingPause = std::chrono::milliseconds(300);

extern "C" void noteContinue(void* clock, std::int64_t monotonicNs) {
  static_cast<GameClock*>(clock)->continuedAt(monotonicNs);
}

}  // namespace

int runGame(StrayOutputCapture& strayOutput, const CommandLine& settings,
            const QuestionList& questions) {
  RunSignals signals;
  GameClock clock;
  signals.onContinue(&noteContinue, &clock);
  NcursesTerminal terminal(signals);
  RunClock soundClock(clock, terminal);
  ToneQueue tones(soundClock);
  // Silent: the audio library is never loaded and no device is opened.
  const std::unique_ptr<ToneOutput> output =
      settings.silent ? std::make_unique<NoToneOutput>() : openAudioOutput(tones.schedule(), clock);
  tones.connect(output.get());
  tones.halt();
  bool ending = false;
  const auto sayEnding = [&terminal] { terminal.showClosingLine(EndingAfterMusicLine); };
  terminal.setHooks({
      .onBreak = [&](int requests) { answerBreak(requests, ending, tones, sayEnding); },
      .stopping = [&clock](std::int64_t at) { clock.freeze(at); },
      .resumed = [&clock](std::int64_t at) { clock.thaw(at); },
  });
  TypingTerminal typing(terminal, *output);
  TextConsole console(typing);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{
      console, random, marks, tunes, tones, localSecondsSinceMidnight(), [&soundClock] {
        soundClock.pause(ClosingPause);
      }};
  services.forgiving = settings.forgiving;
  services.firstGameCount = firstGameCount(settings, questionCount(questions)).questions;
  services.questions = &questions;
  try {
    runQuizToItsEnd(services);
  } catch (const TerminalClosed&) {
    // The window is gone: no music for anybody, and the end of a hang-up.
    tones.abort();
    terminal.restore();
    dieOfSignal(SIGHUP);
  }
  ending = true;
  prepareRunEnd(output->audible(), tones, sayEnding);
  // The device may yet fail to open, or be lost, while the music plays out.
  endProgram(
      tones, [&terminal] { terminal.restore(); }, [&output] { return output->audible(); });
  strayOutput.release();
  std::fputs(scoreLines(services.scores).c_str(), stdout);
  if (const std::string note = output->statusMessage(); !note.empty()) {
    std::fprintf(stderr, "talverin: %s\n", note.c_str());
  }
  return 0;
}
