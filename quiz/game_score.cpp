#include "quiz/game_score.h"

#include "quiz/quiz_flow.h"

std::string scoreLine(int gameNumber, const GameCounters& game) {
  const int correct = static_cast<int>(game.correct);
  const int answered = static_cast<int>(game.answered);
  std::string line = "Game " + std::to_string(gameNumber) + ": " + std::to_string(correct) +
                     " of " + std::to_string(answered) + " right (" +
                     std::to_string(percentageCorrect(correct, answered)) + " %)";
  if (game.answered < game.requested) line += ", ended early";
  return line;
}

std::string scoreLines(const std::vector<GameCounters>& games) {
  std::string lines;
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (games[i].answered == 0) continue;
    lines += scoreLine(static_cast<int>(i) + 1, games[i]);
    lines += '\n';
  }
  return lines;
}
