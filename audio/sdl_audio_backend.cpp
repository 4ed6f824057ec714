#include "audio/sdl_audio_backend.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

struct SdlAudioBackend::Link {
  // Taken first. The backend, or nullptr once it is gone; only touched with targetLock held.
  std::mutex targetLock;
  TickClock* clock = nullptr;
  // Taken last. The backend's orders to the device thread and its answer.
  std::mutex lock;
  std::condition_variable changed;  // notified on every change below
  bool wanted = false;              // callbacks are needed (the clock says so)
  bool started = false;             // the device thread has been started
  bool quit = false;                // the run is over: close the device and end
  bool finished = false;            // the device thread has ended
  Loader load;                      // how the device thread gets SDL
};

namespace {

using Link = SdlAudioBackend::Link;
using Lock = std::unique_lock<std::mutex>;

// Runs `action` on the clock unless the backend is gone; returns `otherwise` then.
template <typename Action, typename Result>
Result withClock(Link& link, Action action, Result otherwise) {
  std::lock_guard<std::mutex> hold(link.targetLock);
  if (link.clock == nullptr) return otherwise;
  return action(*link.clock);
}

void SDLCALL fillCallback(void* userdata, Uint8* stream, int bytes) {
  // The stream is mono float, so the buffer is whole floats.
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
  auto& link = *static_cast<Link*>(userdata);
  std::lock_guard<std::mutex> hold(link.targetLock);
  if (link.clock == nullptr) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  link.clock->fill(out, count);
}

// SDL's log would otherwise go to stderr, into the middle of the game's screen. What it says is
// of no use to the player: whether sound worked is told after the game.
void SDLCALL discardSdlLog(void*, int, SDL_LogPriority, const char*) {}

// SDL's error text as one clean line.
std::string sdlError(const SdlAudioApi& sdl) {
  std::string text = sdl.getError();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (text.empty()) text = "no reason given";
  return text;
}

void reportFailure(Link& link, const std::string& why) {
  withClock(
      link,
      [&why](TickClock& clock) {
        clock.deviceFailed(why);
        return true;
      },
      false);
}

// Waits until callbacks are wanted; false when the run ends first.
bool awaitWanted(Link& link) {
  Lock hold(link.lock);
  link.changed.wait(hold, [&link] { return link.wanted || link.quit; });
  return !link.quit;
}

// What became of an open device.
enum class Outcome : std::uint8_t { IdleLongEnough, RunOver, Lost };

// Runs the device's stream while callbacks are wanted and parks it while not, until the run
// ends, the device is lost, or it has been parked for IdleCloseAfter. Leaves it unparked.
Outcome play(Link& link, const SdlAudioApi& sdl, SDL_AudioDeviceID device) {
  bool parked = false;   // the device is paused and this thread holds its lock
  bool running = false;  // the device is unpaused and its lock free: callbacks come
  Outcome outcome = Outcome::RunOver;
  Lock hold(link.lock);
  for (;;) {
    if (link.quit) break;
    if (link.wanted && !running) {
      hold.unlock();
      // The parked thread takes the lock as soon as it is free and, unpaused, calls back at once.
      sdl.pauseAudioDevice(device, 0);
      if (parked) sdl.unlockAudioDevice(device);
      parked = false;
      running = true;
      hold.lock();
      continue;
    }
    if (!link.wanted && running) {
      hold.unlock();
      // Waits for a callback in progress to end; SDL's thread then stops before its next one.
      // The device lock is recursive, so the pause, which takes it too, goes through.
      sdl.lockAudioDevice(device);
      sdl.pauseAudioDevice(device, 1);
      parked = true;
      running = false;
      hold.lock();
      continue;
    }
    if (running) {
      link.changed.wait_for(hold, SdlAudioBackend::StatusCheckEvery);
      if (link.quit || !link.wanted) continue;
      hold.unlock();
      const bool gone = sdl.getAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
      hold.lock();
      if (gone) {
        outcome = Outcome::Lost;
        break;
      }
      continue;
    }
    if (!link.changed.wait_for(hold, SdlAudioBackend::IdleCloseAfter,
                               [&link] { return link.wanted || link.quit; })) {
      outcome = Outcome::IdleLongEnough;
      break;
    }
  }
  hold.unlock();
  // Closing waits for SDL's thread to end, so it must be free to run: released, still paused, it
  // writes silence until then.
  if (parked) sdl.unlockAudioDevice(device);
  return outcome;
}

// The device thread: everything done with SDL, from loading it to closing the device.
void runDevice(const std::shared_ptr<Link>& link) {
  std::string why;
  const std::optional<SdlAudioApi> loaded = link->load(why);
  if (!loaded) {
    reportFailure(*link, "no audio output could be started (" + why + ")");
  } else {
    const SdlAudioApi& sdl = *loaded;
    sdl.logSetOutputFunction(&discardSdlLog, nullptr);
    // Ctrl+C belongs to the console; SDL must not install handlers of its own.
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Talverin");
    sdl.setHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
      reportFailure(*link, "no audio output could be started (" + sdlError(sdl) + ")");
    } else {
      bool first = true;
      while (awaitWanted(*link)) {
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(TickClock::PreferredSampleRateHz);
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 1;
        wanted.samples = SdlAudioBackend::BufferSamples;
        wanted.callback = &fillCallback;
        wanted.userdata = link.get();
        SDL_AudioSpec obtained{};
        // Opened paused: nothing is rendered before the clock has the device's rate.
        const SDL_AudioDeviceID device =
            sdl.openAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) {
          reportFailure(*link, (first ? "no audio device could be opened ("
                                      : "the audio device could not be opened again (") +
                                   sdlError(sdl) + ")");
          break;
        }
        first = false;
        const auto rate = static_cast<std::uint32_t>(
            obtained.freq > 0 ? obtained.freq : static_cast<int>(TickClock::PreferredSampleRateHz));
        const bool taken = withClock(
            *link, [rate](TickClock& clock) { return clock.deviceOpened(rate); }, false);
        const Outcome outcome = taken ? play(*link, sdl, device) : Outcome::RunOver;
        if (outcome == Outcome::Lost) reportFailure(*link, "the audio device was lost");
        sdl.closeAudioDevice(device);
        if (outcome != Outcome::IdleLongEnough) break;
      }
      sdl.quitSubSystem(SDL_INIT_AUDIO);
    }
  }
  std::lock_guard<std::mutex> hold(link->lock);
  link->finished = true;
  link->changed.notify_all();
}

}  // namespace

SdlAudioBackend::SdlAudioBackend(Loader load)
    : TickClock([this](bool stream) {
        // Called with the driver lock held, so link_ is in place (set before any sound).
        Link& link = *link_;
        std::lock_guard<std::mutex> hold(link.lock);
        link.wanted = stream;
        if (stream && !link.started && !link.quit) {
          link.started = true;
          // Detached: a thread stuck in SDL must never hold up the end of the run.
          std::thread(runDevice, link_).detach();
        }
        link.changed.notify_all();
      }),
      link_(std::make_shared<Link>()),
      timer_(*this) {
  link_->clock = this;
  link_->load = std::move(load);
}

SdlAudioBackend::~SdlAudioBackend() {
  {
    Lock hold(link_->lock);
    link_->quit = true;
    link_->changed.notify_all();
    link_->changed.wait_for(hold, ExitWait, [this] { return link_->finished || !link_->started; });
  }
  // From here on neither the device thread nor SDL's callback reaches this backend.
  std::lock_guard<std::mutex> hold(link_->targetLock);
  link_->clock = nullptr;
}
