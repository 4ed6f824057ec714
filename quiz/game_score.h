#pragma once

#include <string>
#include <vector>

// The numbers of one game of the run, kept up to date as it is played, so that a game cut short
// still has its score. Counts in single precision, as the summary prints them; they hold whole
// numbers.
struct GameCounters {
  float requested = 0;  // the count the player asked for
  float asked = 0;      // questions asked so far: the number of the one under way
  float answered = 0;   // of them, judged
  float correct = 0;    // of those, answered right
};

// The line that keeps a game's score on the shell's screen once the terminal is given back:
// "Game 1: 3 of 5 right (60 %)", and for a game cut short "Game 2: 1 of 2 right (50 %), ended
// early", counting the questions answered. The percentage rounds a half up, as the summary does.
std::string scoreLine(int gameNumber, const GameCounters& game);

// One line per game in which a question was answered, each ended by a newline; empty when no
// question was answered in the whole run.
std::string scoreLines(const std::vector<GameCounters>& games);
