#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "quiz/question_bank.h"
#include "quiz/random_source.h"
#include "tests/e2e/vt_session.h"
#include "tests/support/bank_record.h"

namespace e2e {

// The time of day the game's clock is frozen at: noon, whose seed is known.
inline constexpr std::string_view NoonTime = "2026-01-01 12:00:00";
inline constexpr double NoonSeconds = 43200.0;

inline constexpr std::string_view CountPrompt =
    "There are  250  questions available. How many do you want to be asked? ";

// The game in a 25x80 xterm, its clock at noon, sound to SDL's dummy driver.
inline SessionOptions gameOptions() {
  SessionOptions options;
  options.command = {TALVERIN_PATH};
  useFixedTime(options.environment, NoonTime);
  useSilentAudio(options.environment);
  return options;
}

// The count prompt comes once about 5.2 s of the opening tune have played;
// checked with bounds only, from `started`, just before the session began.
inline void expectCountPromptAfterOpening(std::chrono::steady_clock::time_point started) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GT(seconds, 4.0);
  EXPECT_LT(seconds, 9.0);
}

// Replays the game's random sequence to know which record it asks next.
struct GameReplay {
  RandomSource random{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks marks;
  const QuestionRecord& nextQuestion() { return bankRecord(drawQuestion(random, marks)); }
  void rewardChoice() { nextRandom(random); }
};

// The PC colour pair of a cell as (foreground, background).
inline std::pair<int, int> pcColours(const VtSession& game, int row, int column) {
  const Cell cell = game.cell(row, column);
  return {nearestPcColour(cell.foreground), nearestPcColour(cell.background)};
}

}  // namespace e2e
