#include "tests/e2e/server_cycles.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {
namespace {

// Three cycles as pw-profiler logs them: the driver's four columns, the recorder (38) and the
// game's stream (48), eight columns each, then the blank columns it pads its lines with. In the
// second, the server woke both a cycle late: neither finished (status 1).
constexpr const char* ProfileLog =
    "42700\t160\t0\t42666\t38\t2\t70\t124\t68\t54\t3\t0\t48\t3\t80\t130\t77\t50\t3\t0\t \t \n"
    "0\t42680\t0\t42666\t38\t42682\t42681\t64\t0\t0\t1\t0\t48\t42687\t42687\t73\t0\t0\t1\t0\t \n"
    "42637\t43105\t0\t42666\t38\t2\t0\t0\t0\t0\t3\t0\t48\t16\t16\t0\t0\t0\t2\t0\t \t \t \n";

constexpr const char* ProfilerOutput =
    "Logging to /tmp/x/cycles.log\n"
    "Attaching to Profiler id:4\n"
    "logging driver 43\n"
    "logging follower 38 (\"talverin-test-recorder\")\n"
    "logging follower 48 (\"Talverin\")\n";

TEST(ServerCycles, FindsTheFollowerByItsName) {
  EXPECT_EQ(profiledFollower(ProfilerOutput, "talverin-test-recorder"), 38);
  EXPECT_EQ(profiledFollower(ProfilerOutput, "Talverin"), 48);
  EXPECT_EQ(profiledFollower(ProfilerOutput, "talverin"), std::nullopt);
  EXPECT_EQ(profiledFollower("", "Talverin"), std::nullopt);
}

TEST(ServerCycles, CountsTheCyclesAFollowerDidNotFinish) {
  const RecorderLapses recorder = lapsesOf(ProfileLog, 38);
  EXPECT_EQ(recorder.cycles, 1u);
  EXPECT_EQ(recorder.cycleSamples, 2048u);         // 42666 us at 48 kHz
  EXPECT_EQ(lapsesOf(ProfileLog, 48).cycles, 2u);  // awake but unfinished counts too
  EXPECT_EQ(lapsesOf(ProfileLog, 7).cycles, 0u);
  EXPECT_EQ(lapsesOf("", 38).cycles, 0u);
}

NoteFinding holedNote(std::size_t holes, std::size_t longestHoleSamples) {
  NoteFinding note;
  note.passage = "closing";
  note.expectedSample = 1000;
  note.onsetErrorSamples = 0.0;
  note.placed = true;
  note.expectedHz = 440;
  note.frequencyHz = 440;
  note.holes = holes;
  note.longestHoleSamples = longestHoleSamples;
  return note;
}

TEST(ServerCycles, ExplainsOnlyHolesOfACycleTheLapsesAccountFor) {
  const RecorderLapses two{2, 2048};
  struct Case {
    const char* what;
    NoteFinding note;
    bool explained;
    std::size_t cyclesLeft;
  };
  NoteFinding hidden = holedNote(1, 1900);  // the onset inside the hole
  hidden.onsetErrorSamples.reset();
  hidden.placed = false;
  NoteFinding moved = holedNote(1, 1900);  // found, but off its place
  moved.onsetErrorSamples = 400.0;
  moved.placed = false;
  NoteFinding offPitch = holedNote(1, 2048);
  offPitch.frequencyHz = 450;
  const Case cases[] = {
      {"one cycle's hole", holedNote(1, 2048), true, 1},
      {"two such holes", holedNote(2, 2000), true, 0},
      {"more holes than lapses", holedNote(3, 100), false, 2},
      {"a hole longer than a cycle", holedNote(1, 2100), false, 2},
      {"no hole: the note fails otherwise", offPitch, false, 2},
      {"its onset in the hole", hidden, true, 1},
      {"found off its place", moved, false, 2},
  };
  for (const Case& c : cases) {
    RecorderLapses left = two;
    EXPECT_EQ(explainedByLapses(c.note, {}, left), c.explained) << c.what;
    EXPECT_EQ(left.cycles, c.cyclesLeft) << c.what;
  }
  RecorderLapses none;
  EXPECT_FALSE(explainedByLapses(holedNote(1, 10), {}, none));
}

}  // namespace
}  // namespace e2e
