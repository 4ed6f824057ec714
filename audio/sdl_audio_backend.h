#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/sdl_library.h"
#include "audio/tick_clock.h"
#include "audio/tick_clock_timer.h"

// The sound card through SDL's audio subsystem: a mono float stream at 48 kHz (or the device's
// own rate) in buffers of BufferSamples, rendered in the device's callback by the TickClock,
// which counts the tick on those samples while the device keeps up and on real time while it
// does not, or is not there yet.
//
// Everything done with SDL is done on one thread of its own, the device thread, started with
// the first sound (so after the title is on the screen): it loads SDL, opens the device, runs
// its stream while sound is wanted and parks it in between, closes it after a longer silence
// and opens it again for the next sound. Any of these calls may hang (a sound server that
// accepts and never answers): only the device thread waits then, never the game, whose clock
// goes on in real time; at exit a device thread still stuck in SDL is left behind.
//
// Idle: a stream with nothing to play is parked: the device paused and SDL's device lock held
// by the device thread, so SDL's audio thread sleeps on that lock right before its callback,
// waking nobody, and the next sound starts with the very next buffer. Parked, the stream still
// keeps the sound server awake (it holds a low-latency stream open), so after IdleCloseAfter of
// silence the device is closed altogether, and the server can sleep too.
//
// Lock order: the link's target lock (who the callback and the device thread reach), then the
// driver lock, then the link's order lock. SDL holds its device lock around the callback, so
// nothing calls SDL with any of these held.
class SdlAudioBackend final : public TickClock {
 public:
  // 1024 samples (21.3 ms at 48 kHz): the smallest buffer that plays without dropouts on
  // PulseAudio, also with every core busy; 256 crackled there.
  static constexpr std::uint16_t BufferSamples = 1024;
  // Silence this long closes the device (it opens again with the next sound).
  static constexpr std::chrono::seconds IdleCloseAfter{5};
  // How often the device thread asks SDL whether a playing device is still there.
  static constexpr std::chrono::milliseconds StatusCheckEvery{500};
  // How long the end of the run waits for the device thread to close the device.
  static constexpr std::chrono::milliseconds ExitWait{500};

  using Loader = std::function<std::optional<SdlAudioApi>(std::string& why)>;

  // Nothing is loaded or opened here: that begins with the first sound.
  explicit SdlAudioBackend(Loader load = &loadSdlAudio);
  ~SdlAudioBackend() override;

  struct Link;  // what the device thread and SDL's callback share with the backend

 private:
  std::shared_ptr<Link> link_;  // kept by the device thread too, so it may outlive the backend
  TickClockTimer timer_;        // the clock's real-time ticks and its watch; started last
};
