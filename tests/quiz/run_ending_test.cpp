#include <gtest/gtest.h>

#include "quiz/quiz_run.h"
#include "tests/support/manual_sound_clock.h"

namespace {

constexpr ToneEvent Buzz{5965, 640, 0};

struct Case {
  int requests;
  bool ending;
  bool music;
  bool said;        // the last row says the run ends after the music
  bool musicAfter;  // the music is still to play
};

TEST(RunEnding, ABreakLetsTheMusicPlayOutOnceThenStopsIt) {
  const Case cases[] = {
      {1, false, true, true, true},   {1, false, false, false, false},
      {2, false, true, false, false}, {2, false, false, false, false},
      {1, true, true, false, false},  {3, true, false, false, false},
  };
  for (const Case& c : cases) {
    ManualSoundClock clock;
    ToneQueue tones(clock);
    if (c.music) tones.enqueue(Buzz);
    bool said = false;
    answerBreak(c.requests, c.ending, tones, [&said] { said = true; });
    EXPECT_EQ(said, c.said) << c.requests << " breaks, ending " << c.ending << ", music "
                            << c.music;
    EXPECT_EQ(tones.busy(), c.musicAfter) << c.requests << " breaks, ending " << c.ending;
  }
}

TEST(RunEnding, MusicNobodyHearsIsDroppedMusicLeftIsSaid) {
  for (const bool audible : {false, true}) {
    for (const bool music : {false, true}) {
      ManualSoundClock clock;
      ToneQueue tones(clock);
      if (music) tones.enqueue(Buzz);
      bool said = false;
      prepareRunEnd(audible, tones, [&said] { said = true; });
      EXPECT_EQ(said, audible && music) << audible << music;
      EXPECT_EQ(tones.busy(), audible && music) << audible << music;
    }
  }
}

}  // namespace
