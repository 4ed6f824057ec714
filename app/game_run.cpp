#include "app/game_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "audio/audio_output.h"
#include "console/ncurses_terminal.h"
#include "console/posix_signals.h"
#include "errors/program_error.h"
#include "quiz/end_sequence.h"
#include "quiz/quiz_flow.h"
#include "sound/tone_queue.h"

namespace {

// The short wait between the rating and the closing tune.
constexpr auto ClosingPause = std::chrono::milliseconds(300);

// What the signal watcher does with the run's sound and screen, for as long
// as they exist: removed before they go.
struct RunHooks {
  RunHooks(SignalWatcher& watcher, ToneQueue& tones, NcursesTerminal& terminal) : signals(watcher) {
    // A player who presses Ctrl+C a second time wants out at once, without
    // waiting for the queued sound.
    signals.onRepeatedRequest([&tones] { tones.abort(); });
    // The first one, with music still to play out, says so at once.
    signals.onFirstRequest([&tones, &terminal] {
      if (musicStillQueued(tones)) terminal.showClosingLine(EndingAfterMusicLine);
    });
    // A fatal signal: nobody is left to play for.
    signals.beforeDying([&tones] { tones.abort(); });
  }
  ~RunHooks() {
    signals.onRepeatedRequest(nullptr);
    signals.onFirstRequest(nullptr);
    signals.beforeDying(nullptr);
  }
  RunHooks(const RunHooks&) = delete;
  RunHooks& operator=(const RunHooks&) = delete;
  SignalWatcher& signals;
};

}  // namespace

int runGame(StrayOutputCapture& strayOutput, bool silent, const QuestionList* questionFile) {
  SignalWatcher signals;  // before any other thread, so that all inherit its mask
  // Silent: the audio library is never loaded and no device is opened.
  const std::unique_ptr<SoundBackend> audio = silent ? openSilentBackend() : openAudioBackend();
  ToneQueue tones(*audio);
  tones.halt();
  NcursesTerminal terminal(signals);
  RunHooks hooks(signals, tones, terminal);
  TextConsole console(terminal);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{console, random, marks, tunes, tones, localSecondsSinceMidnight(), [] {
                          std::this_thread::sleep_for(ClosingPause);
                        }};
  services.questionFile = questionFile;
  try {
    runQuiz(services);
  } catch (const ProgramError& error) {
    reportError(console, error.number, error.position);
  } catch (const TerminalClosed&) {
    // The window is gone: no music for anybody, and the end of a hang-up.
    tones.abort();
    terminal.restore();
    dieOfSignal(SIGHUP);
  } catch (const BreakRequest&) {
    // The player pressed the break keys. Music queued after the watcher
    // looked (a reward tune on its way) is said here.
    if (musicStillQueued(tones)) terminal.showClosingLine(EndingAfterMusicLine);
  }
  // While the last sound plays out, the first Ctrl+C already cuts it short.
  signals.treatRequestsAsRepeated();
  endProgram(tones, [&terminal] { terminal.restore(); });
  strayOutput.release();
  if (const std::string note = audio->statusMessage(); !note.empty()) {
    std::fprintf(stderr, "talverin: %s\n", note.c_str());
  }
  return 0;
}
