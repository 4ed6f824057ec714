#include "tests/e2e/recorded_game.h"

#include <thread>

namespace e2e {
namespace {

// What the server still held when the game ended reaches the sink by then.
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
  std::this_thread::sleep_for(RecordingTail);
  recording.stop();
  run.samples = recording.samples();
  return run;
}

SessionOptions plainGameOptions(const std::string& program) {
  SessionOptions options;
  options.command = {program};
  return options;
}

}  // namespace e2e
