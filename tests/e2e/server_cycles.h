#pragma once
// Watches a private PipeWire server's graph cycle by cycle (pw-profiler), to
// tell the holes the recorder's own lapses make from the game's.
//
// PipeWire mixes in cycles of one quantum (2048 frames, 42.7 ms, for the
// game): the driver wakes every node of the graph each cycle, and a node not
// finished by the next has its cycle played as silence. The recorder's node
// lives in the server's pulse process, beside the game's stream on that
// route; a machine that wakes that real-time thread a cycle late (a whole
// build beside the tests stalls this one for 40 to 110 ms at a time) loses
// that cycle of the recording, however far ahead the game has written. The
// profiler shows each such cycle: the recorder's node not finished when the
// cycle ended. A hole no longer than a cycle, one for each such cycle, is
// then the recording's, not the game's.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/audio_server.h"
#include "tests/e2e/background_process.h"
#include "tests/e2e/recorded_notes.h"

namespace e2e {

// The cycles in which the server did not run the recorder in time, and how long one cycle is.
struct RecorderLapses {
  std::size_t cycles = 0;
  std::size_t cycleSamples = 0;  // at CaptureRateHz; 0 when nothing was watched
};

// The id the profiler's output gives the follower node named `node` ("logging follower 38
// ("talverin-test-recorder")"), if it names one.
std::optional<int> profiledFollower(std::string_view profilerOutput, std::string_view node);

// From the profiler's log, one line per cycle (the driver's period, end, delay and estimated
// period in microseconds, then eight columns for each follower: its id, timings, and its
// activation status, 3 when finished), the cycles `follower` was not finished in.
RecorderLapses lapsesOf(std::string_view profileLog, int follower);

// Whether `note` fails only by holes the recorder's lapses explain: at its pitch, at its place
// (or with its onset inside the hole), each hole no longer than a cycle, and no more of them
// than the lapses `left` unexplained; those it explains are taken from `left`.
bool explainedByLapses(const NoteFinding& note, const NoteLimits& limits, RecorderLapses& left);

class ServerCycles {
 public:
  // Starts the profiler on `server` (PipeWire only) and waits, with a bound, until it logs
  // cycles; throws std::runtime_error when it does not.
  explicit ServerCycles(const AudioServer& server);
  // Stops the profiler; what it logged stays readable.
  void stop();
  // The cycles the follower `node` lapsed in, once stopped.
  RecorderLapses lapses(std::string_view node) const;

 private:
  std::string folder_;
  std::unique_ptr<BackgroundProcess> profiler_;
};

}  // namespace e2e
