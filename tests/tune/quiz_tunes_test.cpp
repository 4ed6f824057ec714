// The quiz's eight tunes, played in the order the quiz plays them on one set of settings: the
// opening from the program's start values, then each reward and the closing tune.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quiz/tune_strings.h"
#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {

struct QuizTune {
  const char* name;
  std::string_view tune;
  std::size_t events;
  std::uint32_t totalTicks;
};

TEST(QuizTunes, YieldTheirEventsAndLengthsInBackground) {
  const QuizTune tunes[] = {
      {"opening, first part", OpeningTuneFirstPart, 25, 4646},
      {"opening, second part", OpeningTuneSecondPart, 24, 4793},
      {"reward 1", RewardTunes[0], 23, 2527},
      {"reward 2", RewardTunes[1], 22, 2336},
      {"reward 3", RewardTunes[2], 20, 3104},
      {"reward 4", RewardTunes[3], 22, 2762},
      {"reward 5", RewardTunes[4], 17, 2319},
      {"closing", ClosingTune, 29, 7451},
  };
  TuneState state;
  for (const QuizTune& quizTune : tunes) {
    RecordingToneSink sink;
    playTune(state, sink, quizTune.tune);
    EXPECT_EQ(sink.events.size(), quizTune.events) << quizTune.name;
    EXPECT_EQ(sink.totalTicks(), quizTune.totalTicks) << quizTune.name;
    EXPECT_TRUE(sink.waitsAfter.empty()) << quizTune.name;
  }
}

TEST(QuizTunes, SecondOpeningPartContinuesWhereTheFirstLeftOff) {
  TuneState state;
  RecordingToneSink sink;
  playTune(state, sink, OpeningTuneFirstPart);
  sink.events.clear();
  playTune(state, sink, OpeningTuneSecondPart);
  // Its own L8, then octave 3 D at tempo 120 as the first part left them.
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.front(), (ToneEvent{2008, 127, 18}));
}

}  // namespace
