#include "app/game_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/history_option.h"
#include "app/typing_terminal.h"
#include "audio/audio_output.h"
#include "console/ncurses_terminal.h"
#include "console/posix_plain_terminal.h"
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

// The run on `terminal`, the full screen or plain lines: both take the same hooks.
template <class GameTerminal>
int playOn(GameTerminal& terminal, GameClock& clock, const CommandLine& settings,
           const QuestionList& questions, StrayOutputCapture& strayOutput, std::FILE* scoreOutput,
           RunHistory& history) {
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
  connectHistory(history, services, questions);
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
  endProgram(tones, [&terminal] { terminal.restore(); });
  strayOutput.release();
  // Scores sent to a file or a pipe that could not take them are lost: the run says so, and
  // does not end as a success.
  const int status = writeAndClose(scoreOutput, scoreLines(services.scores), stderr);
  if (const std::string note = output->statusMessage(); !note.empty()) {
    std::fprintf(stderr, "talverin: %s\n", note.c_str());
  }
  std::fputs(historyNotices(history).c_str(), stderr);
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
  NcursesTerminal terminal(signals, settings.contrast);
  return playOn(terminal, clock, settings, questions, strayOutput, scoreOutput, history);
}
