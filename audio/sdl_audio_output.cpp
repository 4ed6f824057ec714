#include <memory>

#include "audio/audio_output.h"
#include "audio/sdl_audio_backend.h"
#include "audio/silent_sound_clock.h"

std::unique_ptr<SoundBackend> openAudioBackend() { return std::make_unique<SdlAudioBackend>(); }

std::unique_ptr<SoundBackend> openSilentBackend() { return std::make_unique<SilentSoundClock>(); }
