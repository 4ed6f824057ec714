#pragma once

#include <string>

#include "audio/real_time_ticker.h"
#include "sound/sound_backend.h"

// The sound tick in real time with no audio device: every wait and every length is the same as
// with sound, only nothing is heard. Used when no sound device can be opened. The tick runs on a
// thread of its own that sleeps while the driver is stopped.
class SilentSoundClock final : public SoundBackend {
 public:
  // `statusMessage` is what statusMessage() tells the player after the game (why sound was off);
  // empty for none.
  explicit SilentSoundClock(std::string statusMessage = {});

  void switchSpeakerOn() override {}
  void setPeriod(std::uint16_t) override {}
  void switchSpeakerOff() override {}
  void startSoundTick() override { ticker_.start(); }
  void stopSoundTick() override { ticker_.stop(); }
  std::string statusMessage() const override { return statusMessage_; }

 private:
  std::string statusMessage_;  // why sound is off, for the player
  RealTimeTicker ticker_;      // the tick; its thread starts at construction and sleeps
};
