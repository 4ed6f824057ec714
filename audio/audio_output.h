#pragma once

#include <memory>

#include "sound/sound_backend.h"

// The run's sound backend: the sound card through SDL's audio subsystem when a device can be
// opened, otherwise a SilentSoundClock with the same timing. Whatever SDL logs is kept off the
// screen. If sound was off for part or all of the run, statusMessage() says so afterwards in one
// line, for the player once the terminal is back.
std::unique_ptr<SoundBackend> openAudioBackend();
