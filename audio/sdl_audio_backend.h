#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/real_time_ticker.h"
#include "audio/sampled_sound_backend.h"

// The sound card through SDL's audio subsystem (and nothing else of SDL): a mono float stream at
// 48 kHz or the device's own rate, in buffers of 256 samples (about 5 ms), rendered by
// SampledSoundBackend in the device's callback, so the sound tick is counted on the output samples
// and never drifts.
//
// Lock order: SDL holds its device lock around the callback, and the callback takes the driver
// lock. So nothing here calls SDL while holding the driver lock: everything done to the device is
// left to a supervisor thread, which does it with the driver lock released.
//
// The stream runs only while needed: the start of the tick asks for it, and once the tick has
// stopped, the fade out has been rendered and QuietBuffersBeforeIdle whole buffers of silence have
// followed it, the callback asks for the stream to go idle. Idle, the supervisor keeps the device
// paused and holds SDL's device lock. A paused device alone would keep SDL's audio thread writing
// silence, waking once per buffer; holding the lock parks that thread in the kernel, blocked on the
// lock just before the callback, so a game waiting in silence costs no callbacks and no wakeups at
// all. (The pause stays as well for audio drivers that call back from a thread of their own, or
// without that lock: those still wake per buffer, but never call the callback.) To run again the
// supervisor unpauses and releases the lock, from the thread that took it, and the parked thread
// calls back at once: the new run's first buffer goes to the device without waiting out a buffer
// period. The silent buffers before idling leave the device's own buffer holding silence, so a
// device that replays stale samples when it runs dry replays silence.
//
// The lock is released before anything that needs SDL's audio thread: closing the device (it
// waits for the thread to end) and so quitting SDL, and the supervisor's own end. A device found
// lost or hung was running at the time, so it is never held then.
//
// Losing the device: while the stream runs the supervisor wakes every WatchdogMilliseconds and
// checks that the device is still there and that the callback still comes. If not, the tick goes
// on in real time on a RealTimeTicker, from where the stream left it (no time is lost: late ticks
// are made up at once), and sound stays off for the rest of the run. Idle time is not watched (no
// callback is due) and never counts towards a hang: the watch starts afresh when the stream runs
// again, checking the device at once.
class SdlAudioBackend final : public SampledSoundBackend {
 public:
  static constexpr std::uint32_t PreferredSampleRateHz = 48000;
  static constexpr std::uint16_t BufferSamples = 256;
  static constexpr int WatchdogMilliseconds = 100;  // how often a running stream is checked
  static constexpr int StallMilliseconds = 500;     // a callback this late means the device hangs
  // Whole buffers of silence after the fade out before the stream goes idle: as many as a device
  // buffer of two periods holds, so that it holds nothing but silence when it runs dry.
  static constexpr int QuietBuffersBeforeIdle = 2;

  // Starts SDL's audio subsystem and opens the default output device, idle. Check opened().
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
  // Supervisor only, without the driver lock. holdDevice() pauses the device and takes its lock
  // (the stream goes idle), runDevice() unpauses it and lets the lock go (callbacks come at once),
  // releaseDevice() lets the lock go and leaves the device paused (before closing it).
  void holdDevice();
  void runDevice();
  void releaseDevice();
  void checkDevice(std::unique_lock<std::mutex>& held);
  void fallBack(const std::string& why, bool closeDevice);
  void wakeSupervisor();

  // Set in the constructor and left alone after it (the destructor ends the supervisor first):
  std::unique_ptr<CallbackRelay> relay_;  // SDL's userdata
  bool subsystemStarted_ = false;         // SDL's audio subsystem is up and must be shut down
  std::string failure_;                   // why no device could be opened; empty when one was
  // The output device; 0 when none was opened. After the constructor only the supervisor changes
  // it: to 0, under the driver lock, once it has closed a lost device.
  SDL_AudioDeviceID device_ = 0;

  // Under the driver lock:
  RealTimeTicker fallback_;           // the tick once the device is lost; stopped before
  bool lost_ = false;                 // the device is lost: the fallback ticks, nothing sounds
  bool hung_ = false;                 // it was lost by hanging: closing it could hang as well
  bool closePending_ = false;         // lost and still to be closed by the supervisor
  std::string lostReason_;            // why it was lost, for the player
  Clock::time_point runStart_;        // when the stream first ran
  Clock::time_point lostAt_;          // when the loss was noticed
  bool streamWanted_ = false;         // callbacks are needed: the tick runs, or the fade out or the
                                      // silence after it is still to be rendered
  bool streamRunning_ = false;        // callbacks come: the supervisor has unpaused the device and
                                      // released its lock (set by the supervisor)
  bool everRan_ = false;              // the stream has run at least once
  int quietBuffers_ = 0;              // whole buffers rendered silent, tick stopped, since the last
                                      // sound or tick; counts up to QuietBuffersBeforeIdle
  Clock::time_point lastFill_;        // when the last callback began (or the stream started to run)
  std::uint64_t lastFillSample_ = 0;  // the first sample of that callback
  bool quit_ = false;                 // the destructor asks the supervisor to end
  std::condition_variable supervisorWake_;  // wakes the supervisor (on the driver lock)

  // The supervisor's own, touched by no other thread:
  bool deviceHeld_ = false;  // it holds SDL's device lock, the device paused: the stream is idle

  std::thread supervisor_;  // runs, idles and watches the device; started last
};
