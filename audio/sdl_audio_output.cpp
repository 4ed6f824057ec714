#include <memory>
#include <string>

#include "audio/audio_output.h"
#include "audio/sdl_audio_backend.h"
#include "audio/silent_sound_clock.h"

namespace {

// SDL's log would otherwise go to stderr, into the middle of the game's screen. What it says is
// of no use to the player: the one thing that matters, whether sound works, is told by
// statusMessage() after the game.
void SDLCALL discardSdlLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

std::unique_ptr<SoundBackend> openAudioBackend() {
  SDL_LogSetOutputFunction(&discardSdlLog, nullptr);
  auto sdl = std::make_unique<SdlAudioBackend>();
  if (sdl->opened()) return sdl;
  std::string why = "sound was off: " + sdl->failure();
  sdl.reset();
  return std::make_unique<SilentSoundClock>(std::move(why));
}
