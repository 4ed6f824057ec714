#pragma once

#include "quiz/quiz_services.h"

// The four places where the quiz sounds. All of it goes through the one tone
// queue and plays while the quiz goes on.
void openingCue(QuizServices& services);
void wrongAnswerCue(QuizServices& services);
// Draws the reward tune's number after every correct answer, so the random
// sequence advances alike whether or not the tune is played; the game's last
// question gets no tune.
void rewardCue(QuizServices& services, bool lastQuestion);
void closingCue(QuizServices& services);
