// Refusals: error 5 at the first character or argument that cannot be accepted, with the events
// read before it still queued and no foreground wait.
#include <gtest/gtest.h>

#include <string>

#include "tune/tune_error.h"
#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {

class TuneFailure : public testing::TestWithParam<std::string> {};

// Each bad command follows a note and an ignored "," (so that it stands in a command's place, not
// in the note's), once at the end of the string and once with a note after it: reading stops at
// once, so the note after it is never queued.
TEST_P(TuneFailure, FailsWithErrorFiveKeepingTheNoteBeforeIt) {
  for (const std::string tail : {"", " D"}) {
    TuneState state;  // foreground mode: a completed string would wait
    RecordingToneSink sink;
    const std::string tune = "C, " + GetParam() + tail;
    try {
      playTune(state, sink, tune);
      ADD_FAILURE() << "accepted \"" << tune << '"';
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number, 5);
      EXPECT_EQ(error.position, TunePlayerErrorPosition);
    }
    EXPECT_EQ(sink.events, (std::vector<ToneEvent>{{1129, 255, 36}})) << tune;
    EXPECT_TRUE(sink.waitsAfter.empty()) << tune;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BadCommands, TuneFailure,
    testing::Values(
        // Signs that would reach across a natural or into the next octave.
        "E+", "E#", "B#", "b+", "C-", "F-",
        // Required numbers missing or out of range, and lengths out of range after a note or P.
        "L0", "L65", "L", "L99999", "O7", "O", "T31", "T256", "T", "N85", "N", "C0", "C65", "P0",
        "P65",
        // "M" needs one of its letters directly after it.
        "M", "m", "MX", "M B",
        // "X" needs a full tune reference.
        "X", std::string("X\x03\x00\x00", 4),
        // Characters that are no command, carriage return among them.
        "H", "5", "#", "+", "-", ".", "=", "\r"));

}  // namespace
