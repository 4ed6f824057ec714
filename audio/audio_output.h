#pragma once

#include <memory>

#include "sound/sound_backend.h"

// The run's sound backend: the sound card through SDL's audio subsystem, which is loaded and
// opened in the background once the first sound starts; until a device plays, and if none ever
// does, the tick keeps real time, so every wait and every length is the same as with sound. If
// sound was off for part or all of the run, statusMessage() says so afterwards in one line, for
// the player once the terminal is back.
std::unique_ptr<SoundBackend> openAudioBackend();

// A run with no sound at all and the same timing: the audio library is never loaded.
std::unique_ptr<SoundBackend> openSilentBackend();
