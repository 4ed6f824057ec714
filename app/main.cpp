// Talverin: a colour quiz on the Hebrew Bible for the terminal.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/stray_output.h"
#include "console/ncurses_terminal.h"
#include "console/posix_signals.h"
#include "quiz/end_sequence.h"
#include "errors/program_error.h"
#include "quiz/quiz_flow.h"
#include "audio/audio_output.h"
#include "sound/tone_queue.h"

namespace {

// The short wait between the rating and the closing tune.
constexpr auto ClosingPause = std::chrono::milliseconds(300);

}  // namespace

int main() {
  if (!runningInTerminal()) {
    std::fputs("talverin: this game needs a terminal; run it in a terminal window.\n", stderr);
    return 1;
  }
  // A sound device that goes away under us (a pipe whose reader quit) must
  // end the sound, not the game.
  std::signal(SIGPIPE, SIG_IGN);
  StrayOutputCapture strayOutput;
  SignalWatcher signals;  // before any other thread, so that all inherit its mask
  auto audio = openAudioBackend();
  ToneQueue tones(*audio);
  tones.halt();
  // A player who presses Ctrl+C a second time wants out at once, without
  // waiting for the queued sound.
  signals.onRepeatedRequest([&tones] { tones.abort(); });
  NcursesTerminal terminal(signals);
  TextConsole console(terminal);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{console, random, marks, tunes, tones, localSecondsSinceMidnight(), [] {
                          std::this_thread::sleep_for(ClosingPause);
                        }};
  try {
    runQuiz(services);
  } catch (const ProgramError& error) {
    reportError(console, error.number, error.position);
  } catch (const BreakRequest&) {
    // The player pressed the break keys, or the terminal went away.
  }
  // While the last sound plays out, the first Ctrl+C already cuts it short.
  signals.treatRequestsAsRepeated();
  endProgram(tones, [&terminal] { terminal.restore(); });
  signals.onRepeatedRequest(nullptr);
  strayOutput.release();
  if (const std::string note = audio->statusMessage(); !note.empty()) {
    std::fprintf(stderr, "talverin: %s\n", note.c_str());
  }
  return 0;
}
