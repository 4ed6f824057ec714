#include "audio/sdl_audio_backend.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint64_t NanosecondsPerSecond = 1000000000;

// SDL's error text as one clean line.
std::string sdlError() {
  std::string text = SDL_GetError();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (text.empty()) text = "no reason given";
  return text;
}

// How long `samples` samples last at `rate`, truncated to whole nanoseconds.
std::chrono::nanoseconds samplesDuration(std::uint64_t samples, std::uint64_t rate) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(
      samples / rate * NanosecondsPerSecond + samples % rate * NanosecondsPerSecond / rate));
}

}  // namespace

SdlAudioBackend::SdlAudioBackend()
    : SampledSoundBackend(PreferredSampleRateHz),
      relay_(std::make_unique<CallbackRelay>()),
      fallback_(driverLock(), [this] { runTick(); }) {
  relay_->target = this;
  // Ctrl+C belongs to the console; SDL must not install handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Talverin");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure_ = "no audio output could be started (" + sdlError() + ")";
    return;
  }
  subsystemStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(PreferredSampleRateHz);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = BufferSamples;
  wanted.callback = &SdlAudioBackend::fillCallback;
  wanted.userdata = relay_.get();
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    failure_ = "no audio device could be opened (" + sdlError() + ")";
    return;
  }
  // The device starts paused, so nothing is rendered yet and the rate may still change.
  if (obtained.freq > 0 && static_cast<std::uint32_t>(obtained.freq) != PreferredSampleRateHz) {
    changeSampleRate(static_cast<std::uint32_t>(obtained.freq));
  }
  // The supervisor begins by holding the device, so the stream is idle from the start.
  supervisor_ = std::thread([this] { supervise(); });
}

SdlAudioBackend::~SdlAudioBackend() {
  {
    std::lock_guard<std::mutex> hold(driverLock());
    quit_ = true;
  }
  supervisorWake_.notify_all();
  if (supervisor_.joinable()) supervisor_.join();
  {
    std::lock_guard<std::mutex> hold(relay_->lock);
    relay_->target = nullptr;
  }
  // The supervisor has released the device on its way out, so SDL's thread is free to end.
  // A device that hung may never let SDL's thread end, and closing it would wait for that thread
  // forever: the process is about to end anyway, so device and relay are left as they are.
  if (hung_) {
    static_cast<void>(relay_.release());
    return;
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::switchSpeakerOn() {
  if (!lost_) SampledSoundBackend::switchSpeakerOn();
}

void SdlAudioBackend::setPeriod(std::uint16_t period) {
  if (!lost_) SampledSoundBackend::setPeriod(period);
}

void SdlAudioBackend::switchSpeakerOff() {
  if (!lost_) SampledSoundBackend::switchSpeakerOff();
}

void SdlAudioBackend::startSoundTick() {
  if (lost_) {
    fallback_.start();
    return;
  }
  SampledSoundBackend::startSoundTick();
  if (!streamWanted_) {
    streamWanted_ = true;
    wakeSupervisor();
  }
}

void SdlAudioBackend::stopSoundTick() {
  // The stream keeps running until the fade out and the silence after it have been rendered; the
  // callback then asks for it to go idle.
  fallback_.stop();
  SampledSoundBackend::stopSoundTick();
}

std::string SdlAudioBackend::statusMessage() const {
  std::lock_guard<std::mutex> hold(driverLock());
  if (!lost_) return {};
  const double seconds = std::chrono::duration<double>(lostAt_ - runStart_).count();
  char when[64];
  if (seconds < 60) {
    std::snprintf(when, sizeof when, "%.1f s", seconds);
  } else {
    const auto whole = static_cast<long long>(seconds);
    std::snprintf(when, sizeof when, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return "sound went off " + std::string(when) + " into the game: " + lostReason_;
}

void SDLCALL SdlAudioBackend::fillCallback(void* relay, Uint8* stream, int bytes) {
  // The stream is mono float, so the buffer is whole floats.
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
  auto& to = *static_cast<CallbackRelay*>(relay);
  std::lock_guard<std::mutex> hold(to.lock);
  if (to.target == nullptr) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  to.target->fill(out, count);
}

void SdlAudioBackend::fill(float* out, std::size_t count) {
  std::lock_guard<std::mutex> hold(driverLock());
  if (lost_) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  lastFill_ = Clock::now();
  lastFillSample_ = samplesRendered();
  // With the tick stopped and the speaker quiet, nothing can sound in this buffer: no tick runs
  // during it, and the speaker changes only under the driver lock, held here.
  const bool silent = !sampleClock().running() && speakerQuiet();
  renderLocked(out, count);
  quietBuffers_ = silent ? std::min(quietBuffers_ + 1, QuietBuffersBeforeIdle) : 0;
  if (streamWanted_ && quietBuffers_ == QuietBuffersBeforeIdle) {
    streamWanted_ = false;
    wakeSupervisor();
  }
}

void SdlAudioBackend::wakeSupervisor() { supervisorWake_.notify_all(); }

void SdlAudioBackend::holdDevice() {
  // Waits for a callback in progress to end; SDL's thread then stops before its next one. The
  // device lock is SDL's recursive mutex, so the pause, which takes it too, goes through.
  SDL_LockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 1);
  deviceHeld_ = true;
}

void SdlAudioBackend::runDevice() {
  // The parked thread takes the lock as soon as it is free and, unpaused, calls back at once.
  SDL_PauseAudioDevice(device_, 0);
  releaseDevice();
}

void SdlAudioBackend::releaseDevice() {
  SDL_UnlockAudioDevice(device_);
  deviceHeld_ = false;
}

void SdlAudioBackend::supervise() {
  holdDevice();
  std::unique_lock<std::mutex> hold(driverLock());
  while (!quit_) {
    if (closePending_) {
      // The callback sees lost_ and returns at once, so SDL's thread can end.
      closePending_ = false;
      const SDL_AudioDeviceID device = device_;
      hold.unlock();
      if (deviceHeld_) releaseDevice();
      SDL_CloseAudioDevice(device);
      hold.lock();
      device_ = 0;
      continue;
    }
    if (!lost_ && streamWanted_ != streamRunning_) {
      const bool run = streamWanted_;
      hold.unlock();
      if (run) {
        runDevice();
      } else {
        holdDevice();
      }
      hold.lock();
      streamRunning_ = run;
      if (run) {
        // The watchdog counts from here until the first callback, never the idle time before.
        lastFill_ = Clock::now();
        lastFillSample_ = samplesRendered();
        if (!everRan_) runStart_ = lastFill_;
        everRan_ = true;
        // A device lost while the stream was idle is noticed at once.
        checkDevice(hold);
      }
      continue;  // the wish may have changed while the lock was released
    }
    if (!lost_ && streamRunning_) {
      supervisorWake_.wait_for(hold, std::chrono::milliseconds(WatchdogMilliseconds));
      if (!quit_ && !lost_ && streamRunning_) checkDevice(hold);
    } else {
      supervisorWake_.wait(hold);
    }
  }
  hold.unlock();
  // The destructor closes the device next, which waits for SDL's thread to end: released, still
  // paused, the thread writes silence until then.
  if (deviceHeld_) releaseDevice();
}

void SdlAudioBackend::checkDevice(std::unique_lock<std::mutex>& held) {
  held.unlock();
  const SDL_AudioStatus status = SDL_GetAudioDeviceStatus(device_);
  held.lock();
  if (quit_ || lost_ || !streamRunning_) return;
  if (status == SDL_AUDIO_STOPPED) {
    fallBack("the audio device was lost", true);
  } else if (Clock::now() - lastFill_ > std::chrono::milliseconds(StallMilliseconds)) {
    hung_ = true;
    fallBack("the audio device stopped taking sound", false);
  }
}

void SdlAudioBackend::fallBack(const std::string& why, bool closeDevice) {
  lost_ = true;
  lostReason_ = why;
  lostAt_ = Clock::now();
  if (!everRan_) runStart_ = lostAt_;
  if (sampleClock().running()) {
    // The run goes on in real time. The last callback began at lastFill_ with sample
    // lastFillSample_, so the run's origin lies that many samples earlier; ticks due since then
    // are run at once.
    const std::uint64_t intoRun = lastFillSample_ - sampleClock().origin();
    fallback_.resume(lastFill_ - samplesDuration(intoRun, sampleRateHz()),
                     sampleClock().nextTick());
    SampledSoundBackend::stopSoundTick();
  }
  streamWanted_ = false;
  streamRunning_ = false;
  closePending_ = closeDevice;
}
