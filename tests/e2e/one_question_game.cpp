#include "tests/e2e/one_question_game.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The opening tune plays some 11 s and the closing tune some 10 s before the
// game ends; a slow machine still fits.
constexpr std::chrono::milliseconds StepTimeout{30000};
constexpr std::chrono::milliseconds EndTimeout{60000};

}  // namespace

OneQuestionGame playOneWrongAnswer(VtSession& game, const OneQuestionSteps& steps) {
  OneQuestionGame run;
  const auto step = [&](const ::testing::AssertionResult& result, const char* what) {
    if (!result && run.failure.empty()) run.failure = std::string(what) + ": " + result.message();
    return static_cast<bool>(result);
  };
  if (steps.started) steps.started(game);
  if (!step(game.waitForText(TitleLastRowText, StepTimeout), "the title")) return run;
  run.titleAt = game.lastOutputTime();
  if (steps.duringOpening) steps.duringOpening(game);
  if (!step(game.waitForText("How many do you want to be asked? ", StepTimeout), "count prompt")) {
    return run;
  }
  run.promptAt = game.lastOutputTime();
  if (!step(game.waitForCursorVisible(true, StepTimeout), "count prompt's cursor")) return run;
  game.type("1\r");
  if (!step(game.waitForText("Question # 1", StepTimeout), "the question") ||
      !step(game.waitForCursorVisible(true, StepTimeout), "the question's cursor")) {
    return run;
  }
  game.type("certainly wrong");
  if (steps.beforeAnswer) steps.beforeAnswer(game);
  run.answeredAt = Clock::now();
  game.press(Key::Enter);
  if (!step(game.waitForText("Would you like to play again (y/n)? ", StepTimeout),
            "play-again question")) {
    return run;
  }
  game.type("n\r");
  run.status = steps.awaitEnd ? steps.awaitEnd(game) : game.waitForExit(EndTimeout);
  if (!(run.status == exitedWith(0)) && run.failure.empty()) {
    run.failure = "the game did not end well";
  }
  return run;
}

}  // namespace e2e
