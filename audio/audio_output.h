#pragma once

#include <memory>

#include "sound/game_clock.h"
#include "sound/shared_schedule.h"
#include "sound/tone_output.h"

// The run's sound: the sound card through SDL's audio subsystem, which is loaded and opened in
// the background once the first sound is scheduled. It renders `schedule` on the game's clock;
// the queue's timing never waits for it. If sound was off for part or all of the run,
// statusMessage() says so afterwards in one line, for the player once the terminal is back.
std::unique_ptr<ToneOutput> openAudioOutput(const SharedSchedule& schedule, GameClock& clock);
