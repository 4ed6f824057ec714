// The settings that persist from one tune string to the next, and the choice between returning
// at once and waiting for the music at the end of a string.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "errors/program_error.h"
#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {

class TuneSettings : public testing::Test {
 protected:
  TuneState state;
  RecordingToneSink sink;
};

TEST_F(TuneSettings, StartInForegroundAtTempo120OctaveFourQuarterNotes) {
  EXPECT_FALSE(state.background);
  EXPECT_EQ(state.octave, 4u);
  EXPECT_EQ(state.defaultLength, 4u);
  EXPECT_EQ(state.wholeNoteTicks, 1165u);
  EXPECT_EQ(state.articulation, Articulation::Normal);
}

TEST_F(TuneSettings, PersistIntoTheNextString) {
  playTune(state, sink, "T150 O2 L8 MS MB");
  playTune(state, sink, "C");
  // Octave 2 C at tempo 150 (932 / 8 = 116), staccato, and no wait: background mode stayed.
  EXPECT_EQ(sink.events, (std::vector<ToneEvent>{{4519, 58, 58}}));
  EXPECT_TRUE(sink.waitsAfter.empty());
}

TEST_F(TuneSettings, StayChangedAfterAFailure) {
  EXPECT_THROW(playTune(state, sink, "T200 O5 L16 ML MB C0"), ProgramError);
  EXPECT_EQ(state.wholeNoteTicks, 699u);
  EXPECT_EQ(state.octave, 5u);
  EXPECT_EQ(state.defaultLength, 16u);
  EXPECT_EQ(state.articulation, Articulation::Legato);
  EXPECT_TRUE(state.background);
  playTune(state, sink, "C");
  EXPECT_EQ(sink.events, (std::vector<ToneEvent>{{564, 43, 0}}));
}

TEST_F(TuneSettings, NumberedNotesLeaveTheOctaveAlone) {
  playTune(state, sink, "O2 N50 O3 > << N1");
  EXPECT_EQ(state.octave, 2u);
}

TEST_F(TuneSettings, ForegroundWaitsOnceAfterTheLastEvent) {
  playTune(state, sink, "CDE");
  EXPECT_EQ(sink.waitsAfter, (std::vector<std::size_t>{3}));
}

TEST_F(TuneSettings, EmptyStringWaitsOnlyInForeground) {
  playTune(state, sink, "");
  playTune(state, sink, " \t\n");
  EXPECT_EQ(sink.waitsAfter, (std::vector<std::size_t>{0, 0}));
  state.background = true;
  playTune(state, sink, "");
  EXPECT_EQ(sink.waitsAfter.size(), 2u);
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(TuneSettings, TheModeInForceAtTheEndDecides) {
  playTune(state, sink, "MF C MB");
  EXPECT_TRUE(sink.waitsAfter.empty());
  EXPECT_TRUE(state.background);
  playTune(state, sink, "D mf");
  EXPECT_EQ(sink.waitsAfter, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(state.background);
}

TEST_F(TuneSettings, AFailureInForegroundDoesNotWait) {
  EXPECT_THROW(playTune(state, sink, "CD H"), ProgramError);
  EXPECT_EQ(sink.events.size(), 2u);
  EXPECT_TRUE(sink.waitsAfter.empty());
}

}  // namespace
