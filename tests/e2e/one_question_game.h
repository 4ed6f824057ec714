#pragma once
// Drives a started game through one question answered wrongly: the count
// prompt, "1", a wrong answer, "n" at the play-again question, to its end,
// noting when each step showed. Shared by the server tests and the
// measuring programs, so it reports a failure instead of asserting.

#include <functional>
#include <string>

#include "tests/e2e/vt_session.h"

namespace e2e {

// The title screen's last row: once it shows, the title is fully drawn.
inline constexpr std::string_view TitleLastRowText = "Talverin is made and owned by";

struct OneQuestionGame {
  std::string failure;             // empty when every step came in time
  Clock::time_point titleAt{};     // the title fully drawn
  Clock::time_point promptAt{};    // the count prompt shown
  Clock::time_point answeredAt{};  // the Enter after the wrong answer written to the terminal
  ExitStatus status;
};

struct OneQuestionSteps {
  // Called first: e.g. to start the game from a shell.
  std::function<void(VtSession&)> started;
  // Called at the question's prompt, the wrong answer typed, just before its
  // Enter is sent: e.g. to wait until the music is silent.
  std::function<void(VtSession&)> beforeAnswer;
  // Called once the title is drawn and before the count prompt: e.g. to stop
  // and continue the game.
  std::function<void(VtSession&)> duringOpening;
  // Waits for the game's end after the last answer; the harness's
  // waitForExit when empty (a game run from a shell ends differently).
  std::function<ExitStatus(VtSession&)> awaitEnd;
};

OneQuestionGame playOneWrongAnswer(VtSession& game, const OneQuestionSteps& steps = {});

}  // namespace e2e
