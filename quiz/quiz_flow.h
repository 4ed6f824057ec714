#pragma once

#include <string_view>

#include "quiz/quiz_services.h"

constexpr int PercentageScale = 100;

// The percentage of correct answers, a half rounded up, computed exactly in
// whole numbers. requested is at least 1.
int percentageCorrect(int correct, int requested);

// The rating line for a percentage.
std::string_view ratingFor(int percentage);
// The rating of a game of a teacher's file, which may be on any subject.
std::string_view fileRatingFor(int percentage);

// Whether a typed count can be asked: a whole number from 1 to the records
// the run has not asked yet.
bool isAcceptableCount(float requested, int unasked);

// Start-up, the title screen, then games until the player declines another.
void runQuiz(QuizServices& services);
