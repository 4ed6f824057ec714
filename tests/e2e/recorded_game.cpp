#include "tests/e2e/recorded_game.h"

namespace e2e {
namespace {

// What the server still held when the game ended reaches the sink within this much of its time.
constexpr std::chrono::milliseconds RecordingTail{500};

}  // namespace

RecordedGame playAndRecord(SessionOptions options, const AudioServer& server,
                           std::string_view sdlDriver, ServerRecording& recording,
                           const OneQuestionSteps& steps) {
  RecordedGame run;
  server.addClientEnvironment(options.environment, sdlDriver);
  {
    VtSession game(options);
    run.game = playOneWrongAnswer(game, steps);
    run.screen = game.dump();
  }
  recording.stopAfter(RecordingTail);
  run.samples = recording.samples();
  run.lapses = recording.lapses();
  return run;
}

SessionOptions plainGameOptions(const std::string& program) {
  SessionOptions options;
  options.command = {program};
  return options;
}

}  // namespace e2e
