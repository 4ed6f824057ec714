#include "quiz/game_score.h"

#include "quiz/quiz_flow.h"

std::string scoreLine(int gameNumber, const GameScore& score) {
  std::string line = "Game " + std::to_string(gameNumber) + ": " + std::to_string(score.correct) +
                     " of " + std::to_string(score.answered) + " right (" +
                     std::to_string(percentageCorrect(score.correct, score.answered)) + " %)";
  if (score.answered < score.requested) line += ", ended early";
  return line;
}

std::string scoreLines(const std::vector<GameScore>& games) {
  std::string lines;
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (games[i].answered == 0) continue;
    lines += scoreLine(static_cast<int>(i) + 1, games[i]);
    lines += '\n';
  }
  return lines;
}
