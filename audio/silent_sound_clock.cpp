#include "audio/silent_sound_clock.h"

#include <utility>

SilentSoundClock::SilentSoundClock(std::string statusMessage)
    : statusMessage_(std::move(statusMessage)), ticker_(driverLock(), [this] { runTick(); }) {}
