#include <memory>

#include "audio/audio_output.h"
#include "audio/sdl_audio_device.h"

std::unique_ptr<ToneOutput> openAudioOutput(const SharedSchedule& schedule, GameClock& clock) {
  return std::make_unique<SdlAudioDevice>(schedule, clock);
}
