#pragma once

#include <string>
#include <vector>

// What one game of the run came to, kept up to date as it is played so that a game cut short
// still has its score.
struct GameScore {
  int requested = 0;  // the count the player asked for
  int answered = 0;   // questions judged so far
  int correct = 0;    // of them, answered right
};

// The line that keeps a game's score on the shell's screen once the terminal is given back:
// "Game 1: 3 of 5 right (60 %)", and for a game cut short "Game 2: 1 of 2 right (50 %), ended
// early", counting the questions answered. The percentage rounds a half up, as the summary does.
std::string scoreLine(int gameNumber, const GameScore& score);

// One line per game in which a question was answered, each ended by a newline; empty when no
// question was answered in the whole run.
std::string scoreLines(const std::vector<GameScore>& games);
