#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sound/real_time_ticker.h"
#include "sound/sampled_sound_backend.h"

// The sound card through SDL's audio subsystem (and nothing else of SDL): a mono float stream at
// 48 kHz or the device's own rate, in buffers of 256 samples (about 5 ms), rendered by
// SampledSoundBackend in the device's callback, so the sound tick is counted on the output samples
// and never drifts.
//
// Lock order: SDL holds its device lock around the callback, and the callback takes the driver
// lock. So nothing here calls SDL while holding the driver lock: pausing and unpausing the stream
// is left to a supervisor thread, which does it with the driver lock released.
//
// The stream runs only while needed: the start of the tick asks for it to be unpaused, and once
// the tick has stopped and the fade out has finished, the callback asks for it to be paused, so a
// game waiting in silence costs no callbacks at all.
//
// Losing the device: while the stream runs the supervisor wakes every WatchdogMilliseconds and
// checks that the device is still there and that the callback still comes. If not, the tick goes
// on in real time on a RealTimeTicker, from where the stream left it (no time is lost: late ticks
// are made up at once), and sound stays off for the rest of the run.
class SdlAudioBackend final : public SampledSoundBackend {
 public:
  static constexpr std::uint32_t PreferredSampleRateHz = 48000;
  static constexpr std::uint16_t BufferSamples = 256;
  static constexpr int WatchdogMilliseconds = 100;  // how often a running stream is checked
  static constexpr int StallMilliseconds = 500;     // a callback this late means the device hangs

  // Starts SDL's audio subsystem and opens the default output device, paused. Check opened().
  SdlAudioBackend();
  ~SdlAudioBackend() override;

  bool opened() const { return device_ != 0; }
  // Why the device could not be opened (one line), when opened() is false.
  const std::string& failure() const { return failure_; }

  void switchSpeakerOn() override;
  void setPeriod(std::uint16_t period) override;
  void switchSpeakerOff() override;
  void startSoundTick() override;
  void stopSoundTick() override;
  std::string statusMessage() const override;

 private:
  using Clock = std::chrono::steady_clock;

  // What SDL's callback reaches the backend through. A device that hung is never closed, so its
  // thread might still call back after the backend is gone: the relay is then left behind,
  // pointing nowhere, instead of being freed.
  struct CallbackRelay {
    std::mutex lock;                    // held while a callback uses target
    SdlAudioBackend* target = nullptr;  // the backend, or nullptr once it is gone
  };

  static void SDLCALL fillCallback(void* relay, Uint8* stream, int bytes);
  void fill(float* out, std::size_t count);
  void supervise();
  void checkDevice(std::unique_lock<std::mutex>& held);
  void fallBack(const std::string& why, bool closeDevice);
  void wakeSupervisor();

  std::unique_ptr<CallbackRelay> relay_;  // SDL's userdata
  bool subsystemStarted_ = false;         // SDL's audio subsystem is up and must be shut down
  SDL_AudioDeviceID device_ = 0;          // the output device; 0 when none was opened
  std::string failure_;                   // why no device could be opened; empty when one was
  RealTimeTicker fallback_;               // the tick once the device is lost; idle before
  bool lost_ = false;                     // the device is lost: the fallback ticks, nothing sounds
  bool hung_ = false;                     // it was lost by hanging: closing it could hang as well
  bool closePending_ = false;             // lost and still to be closed by the supervisor
  std::string lostReason_;                // why it was lost, for the player
  Clock::time_point runStart_;            // when the stream was first unpaused
  Clock::time_point lostAt_;              // when the loss was noticed
  bool streamWanted_ = false;         // callbacks are needed: the tick runs or a fade still sounds
  bool streamRunning_ = false;        // the stream is unpaused (set by the supervisor)
  bool everRan_ = false;              // the stream has been unpaused at least once
  Clock::time_point lastFill_;        // when the last callback began (or the stream was unpaused)
  std::uint64_t lastFillSample_ = 0;  // the first sample of that callback
  bool quit_ = false;                 // the destructor asks the supervisor to end
  std::condition_variable supervisorWake_;  // wakes the supervisor (on the driver lock)
  std::thread supervisor_;                  // pauses, unpauses and watches the device
};
