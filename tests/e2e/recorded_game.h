#pragma once
// The one-question game played on a private sound server while its null
// sink is recorded: what the terminal showed, when, and what was heard.

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/audio_server.h"
#include "tests/e2e/one_question_game.h"
#include "tests/e2e/server_recording.h"
#include "tests/e2e/vt_session.h"

namespace e2e {

struct RecordedGame {
  OneQuestionGame game;
  std::vector<float> samples;  // the recording, from before the game started to after its end
  std::string screen;          // the terminal after the end: any line the game left on stderr
  RecorderLapses lapses;       // cycles the server did not run the recorder in time
};

// Runs `options.command` (the game) pointed at `server` with SDL's
// `sdlDriver` (its own search when empty), through the one-question game,
// and stops `recording` once what the server still held has reached it.
RecordedGame playAndRecord(SessionOptions options, const AudioServer& server,
                           std::string_view sdlDriver, ServerRecording& recording,
                           const OneQuestionSteps& steps = {});

// The game's binary as a player starts it: the harness's default terminal
// environment, the real clock.
SessionOptions plainGameOptions(const std::string& program);

}  // namespace e2e
