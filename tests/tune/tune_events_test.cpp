// The events a tune string turns into: pitch, length, dots, articulation and the parses of
// commands written without separators.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {

struct EventCase {
  std::string_view tune;  // played from the program's start settings
  std::vector<ToneEvent> expected;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << '"' << c.tune << '"'; }

class TuneEvents : public testing::TestWithParam<EventCase> {};

TEST_P(TuneEvents, QueuesTheseEvents) {
  TuneState state;
  RecordingToneSink sink;
  playTune(state, sink, GetParam().tune);
  EXPECT_EQ(sink.events, GetParam().expected);
}

// Start settings: tempo 120 (a whole note is 1165 ticks, L4 291, L8 145), octave 4, L4.
INSTANTIATE_TEST_SUITE_P(
    Notation, TuneEvents,
    testing::Values(
        // Octave 3 D is 16070 / 8 truncated; the gap is an eighth of the length.
        EventCase{"MB O3 L8 D L4 D", {{2008, 127, 18}, {2008, 255, 36}}},
        // Dotted half at tempo 150: 466 + 233.
        EventCase{"T150 O4 L2 D.", {{1004, 612, 87}}}, EventCase{"T110 O3 L24 E-", {{1903, 46, 6}}},
        // Lengths need not be powers of two.
        EventCase{"T180 O3 L5 F", {{1694, 136, 19}}},
        // Rests take the default length and are split like notes.
        EventCase{"T110 L16 N0 P", {{36, 70, 9}, {36, 70, 9}}},
        // Each dot adds half of what the one before it added (291 + 145 + 72); blanks may stand
        // before each dot and between a note, its length and its sign.
        EventCase{"O3 L4 D. . D..", {{2008, 445, 63}, {2008, 445, 63}}},
        EventCase{"D 8 .", {{1004, 190, 27}}}, EventCase{"A 8", {{677, 127, 18}}},
        EventCase{"C # D -", {{1063, 255, 36}, {1063, 255, 36}}},
        // A sharp and the flat of the next natural share one period.
        EventCase{"C#D-F+G-b-A+",
                  {{1063, 255, 36},
                   {1063, 255, 36},
                   {797, 255, 36},
                   {797, 255, 36},
                   {638, 255, 36},
                   {638, 255, 36}}},
        // No separators are needed between commands.
        EventCase{"AGL2C", {{677, 255, 36}, {753, 255, 36}, {1129, 510, 72}}},
        EventCase{"L8 C L4FN0", {{1129, 127, 18}, {847, 255, 36}, {36, 255, 36}}},
        EventCase{"A+L8C", {{638, 255, 36}, {1129, 127, 18}}},
        // Letters in either case; tab and line feed are blanks; "," and ";" are ignored.
        EventCase{"mb o3 l8 d", {{2008, 127, 18}}},
        EventCase{"C\t\n,;D", {{1129, 255, 36}, {1004, 255, 36}}},
        // Numbered notes ignore the octave setting: N1 is octave 0 C, N84 octave 6 B.
        EventCase{"N1 N84 N13 N1.",
                  {{18078, 255, 36}, {150, 255, 36}, {9039, 255, 36}, {18078, 382, 54}}},
        EventCase{"P8 P.", {{36, 127, 18}, {36, 382, 54}}},
        EventCase{"MS C ML C MN C", {{1129, 146, 145}, {1129, 291, 0}, {1129, 255, 36}}},
        // Shortest and longest undotted notes.
        EventCase{"T255 L64 C", {{1129, 7, 1}}}, EventCase{"T32 L1 C", {{1129, 3823, 546}}},
        // ">" at 6 and "<" at 0 stay where they are.
        EventCase{"O6 > C B O0 < C", {{282, 255, 36}, {150, 255, 36}, {18078, 255, 36}}},
        // Numbers: leading zeros count for nothing; digits that pass 65535 make the number absent
        // (a note then takes the default length), and all digits up to the passing one are read.
        EventCase{"C008", {{1129, 127, 18}}}, EventCase{"C655350", {{1129, 255, 36}}},
        EventCase{"C99999D", {{1129, 255, 36}, {1004, 255, 36}}}));

}  // namespace
