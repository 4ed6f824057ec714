#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "quiz/quiz_services.h"
#include "sound/tone_queue.h"
#include "tests/support/manual_sound_clock.h"
#include "tests/support/recording_tone_output.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_terminal.h"

// The time of day that seeds every scripted game: noon.
constexpr double NoonSeconds = 43200.0;

// A terminal that also notes the sound clock's time when a text first
// appears on row 24, where every new line is printed once the screen is full,
// and the screen and the time when the game first waits for a line.
class ClockedTerminal : public ScriptedTerminal {
 public:
  explicit ClockedTerminal(const ManualSoundClock& clock) : clock_(clock) {}
  void present(const Screen& screen) override {
    ScriptedTerminal::present(screen);
    if (!countPromptTick && trimmedRowText(screen, screen.cursorRow).rfind("There are", 0) == 0) {
      countPromptTick = clock_.ticksElapsed();
    }
    if (!firstInputTick && screen.cursorVisible) {
      firstInputTick = clock_.ticksElapsed();
      firstInputScreen = screen;
    }
  }
  std::optional<std::uint64_t> countPromptTick;
  std::optional<std::uint64_t> firstInputTick;
  std::optional<Screen> firstInputScreen;

 private:
  const ManualSoundClock& clock_;
};

// A whole run of the quiz on an in-memory screen, with scripted keys and a
// sound clock that moves only while the quiz waits for the music.
struct GameFixture {
  GameFixture() { tones.connect(&heard); }
  ManualSoundClock clock;
  ToneQueue tones{clock};
  RecordingToneOutput heard{tones.schedule()};
  ClockedTerminal terminal{clock};
  TextConsole console{terminal};
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{console, random, marks, tunes, tones, NoonSeconds, {}};
};

// Replays the run's random sequence beside the quiz, to know which records
// it asks and which reward tunes it picks.
struct DrawReplay {
  RandomSource random{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks marks;
  int draw() { return drawQuestion(random, marks); }
  int rewardChoice() { return static_cast<int>(5 * nextRandom(random)); }
};
