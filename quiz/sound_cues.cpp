/*
 * Queues the quiz's tunes and its buzz through the tune state and tone queue in the services,
 * which the tunes share, so one tune's settings can carry into the next.
 */
#include "quiz/sound_cues.h"

#include <cmath>

#include "quiz/tune_strings.h"
#include "sound/sound_tone.h"

namespace {

constexpr int BuzzFrequencyHz = 200;
constexpr double BuzzClockTicks = 20;  // about 1.1 s

}  // namespace

void openingCue(QuizServices& services) {
  playTune(services.tunes, services.tones, OpeningTuneFirstPart);
  playTune(services.tunes, services.tones, OpeningTuneSecondPart);
}

void wrongAnswerCue(QuizServices& services) {
  soundTone(services.tones, BuzzFrequencyHz, BuzzClockTicks);
}

void rewardCue(QuizServices& services, bool lastQuestion) {
  // The draw is below 1, so the index stays in range: with five tunes, 0.99 gives 4.95, floored to
  // 4.
  const auto choice =
      static_cast<std::size_t>(std::floor(RewardTunes.size() * nextRandom(services.random)));
  if (lastQuestion) return;
  playTune(services.tunes, services.tones, RewardTunes[choice]);
}

void closingCue(QuizServices& services) {
  // An empty std::function throws when called, so a run without a pause skips it.
  if (services.closingPause) services.closingPause();
  playTune(services.tunes, services.tones, ClosingTune);
}
