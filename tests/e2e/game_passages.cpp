#include "tests/e2e/game_passages.h"

#include <numeric>
#include <utility>

#include "quiz/tune_strings.h"
#include "tests/tune/recording_tone_sink.h"
#include "tune/tune_player.h"

namespace e2e {
namespace {

constexpr double SecondsPerSoundTick =
    static_cast<double>(SoundTickCycles) / static_cast<double>(ReferenceClockHz);
// The buzz of a wrong answer: 200 Hz for 20 clock ticks.
constexpr ToneEvent Buzz{static_cast<std::uint16_t>(ReferenceClockHz / 200), 640, 0};
// The count prompt waits for the opening's first 16 notes to end.
constexpr std::size_t NotesBeforeCountPrompt = 16;

Passage passageOf(std::string name, const std::vector<ToneEvent>& events) {
  Passage passage{std::move(name), {}};
  double at = 0;
  bool afterSilence = true;
  for (const ToneEvent& e : events) {
    const double sound = e.soundTicks * SecondsPerSoundTick;
    if (e.period > SilencePeriod) {
      passage.notes.push_back(
          {at, sound, static_cast<double>(ReferenceClockHz) / e.period, afterSilence});
      afterSilence = e.gapTicks > 0;
    } else {
      afterSilence = true;
    }
    at += sound + e.gapTicks * SecondsPerSoundTick;
  }
  return passage;
}

}  // namespace

GameTunes gameTunes() {
  TuneState settings;
  RecordingToneSink opening;
  playTune(settings, opening, OpeningTuneFirstPart);
  playTune(settings, opening, OpeningTuneSecondPart);
  RecordingToneSink closing;
  playTune(settings, closing, ClosingTune);
  return {std::move(opening.events), std::move(closing.events)};
}

std::vector<Passage> oneWrongAnswerGame() {
  const GameTunes tunes = gameTunes();
  return {passageOf("opening", tunes.opening), passageOf("buzz", {Buzz}),
          passageOf("closing", tunes.closing)};
}

double secondsToCountPrompt() {
  const std::vector<ToneEvent> opening = gameTunes().opening;
  std::uint64_t ticks = 0;
  for (std::size_t i = 0; i < NotesBeforeCountPrompt; ++i) {
    ticks += opening[i].soundTicks + opening[i].gapTicks;
  }
  return static_cast<double>(ticks) * SecondsPerSoundTick;
}

std::size_t soundingNotes(const std::vector<Passage>& passages) {
  return std::accumulate(passages.begin(), passages.end(), std::size_t{0},
                         [](std::size_t n, const Passage& p) { return n + p.notes.size(); });
}

}  // namespace e2e
