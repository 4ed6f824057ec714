#include "audio/sdl_audio_device.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/device_life.h"
#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "audio/tone_renderer.h"
#include "run/crash_signals.h"
#include "sound/sound_time.h"

namespace {

constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::min();
constexpr std::uint32_t PreferredRateHz = 48000;

std::int64_t ns(std::chrono::nanoseconds span) { return span.count(); }

}  // namespace

struct SdlAudioDevice::Link {
  // Taken first, and held by the callback while it renders: what this object lent the device,
  // null once it is gone.
  std::mutex targetLock;
  const SharedSchedule* schedule = nullptr;
  GameClock* clock = nullptr;
  // The stream: used by the callback while the stream runs, set by the device thread while it
  // is paused (no callback then).
  StreamTiming timing;
  std::optional<ToneRenderer> renderer;
  std::atomic<std::int64_t> lastCallback{0};  // monotonic ns of the latest callback

  // Taken last: the device thread's orders and what it tells back.
  std::mutex lock;
  std::condition_variable changed;   // notified on every order
  std::int64_t wantedUntil = Never;  // game ns the last scheduled sound ends at
  bool started = false;              // the device thread has been started
  bool quit = false;                 // the run is over
  bool finished = false;             // the device thread has ended
  bool mayHang = false;              // it is in a call that may never return
  DeviceState state = DeviceState::Closed;
  // For the player's note after the game, in game ns:
  std::int64_t firstWanted = Never;  // the first sound
  std::int64_t firstOpened = Never;  // the first device opened
  std::int64_t lostAt = Never;       // SDL said the device was gone
  bool cameBack = false;             // a device opened again after that
  std::string failure;               // why no device could be had
  Loader load;
};

namespace {

using Link = SdlAudioDevice::Link;
using Lock = std::unique_lock<std::mutex>;

void SDLCALL fillCallback(void* userdata, Uint8* stream, int bytes) {
  // The stream is mono float, so the buffer is whole floats.
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
  auto& link = *static_cast<Link*>(userdata);
  std::lock_guard<std::mutex> hold(link.targetLock);
  if (link.schedule == nullptr || !link.renderer) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  const std::int64_t monotonic = GameClock::monotonicNs();
  link.lastCallback = monotonic;
  link.clock->markAlive(monotonic);
  const ToneSchedule schedule = link.schedule->copy();
  placeBuffer(link.timing, link.clock->now(), count, schedule, link.renderer->quiet());
  link.renderer->render(schedule, link.timing, out, count);
  bufferDone(link.timing, count);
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

std::int64_t gameNow(Link& link) {
  std::lock_guard<std::mutex> hold(link.targetLock);
  return link.clock == nullptr ? std::numeric_limits<std::int64_t>::max() : link.clock->now();
}

// How far into the game a moment lies, for the player: "2.3 s" or "4 min 05 s".
std::string sinceStart(std::int64_t gameNs) {
  const double seconds = static_cast<double>(std::max<std::int64_t>(gameNs, 0)) / 1e9;
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    const auto whole = static_cast<long long>(seconds);
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return text;
}

// The device thread: everything done with SDL.
class DeviceThread {
 public:
  explicit DeviceThread(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  void run();

 private:
  bool wanted(std::int64_t now) const {
    return now < link_->wantedUntil + ns(SdlAudioDevice::ParkAfter);
  }
  DeviceEvent awaitEvent(Lock& hold, DeviceState state);
  DeviceEvent open(Lock& hold);
  void start(Lock& hold);
  void park(Lock& hold);
  void close(Lock& hold);
  void unlocked(Lock& hold, bool mayHang, const std::function<void()>& call) {
    link_->mayHang = mayHang;
    hold.unlock();
    call();
    hold.lock();
    link_->mayHang = false;
  }

  std::shared_ptr<Link> link_;
  std::optional<SdlAudioApi> sdl_;  // loaded on the first open
  bool subsystem_ = false;          // SDL's audio subsystem is started
  SDL_AudioDeviceID device_ = 0;    // the open device, 0 for none
  bool holdsDeviceLock_ = false;    // parked: this thread holds SDL's device lock
  bool fresh_ = false;              // the device was opened and has not run yet
};

DeviceEvent DeviceThread::awaitEvent(Lock& hold, DeviceState state) {
  Link& link = *link_;
  auto lastStatusCheck = std::chrono::steady_clock::now();
  const auto parkedSince = std::chrono::steady_clock::now();
  for (;;) {
    if (link.quit) return DeviceEvent::Exit;
    hold.unlock();
    const std::int64_t now = gameNow(link);
    hold.lock();
    if (link.quit) return DeviceEvent::Exit;
    const bool want = wanted(now);
    switch (state) {
      case DeviceState::Playing: {
        if (!want) return DeviceEvent::Quiet;
        const auto untilQuiet =
            std::chrono::nanoseconds(link.wantedUntil + ns(SdlAudioDevice::ParkAfter) - now);
        link.changed.wait_for(
            hold, std::min<std::chrono::nanoseconds>(untilQuiet, SdlAudioDevice::StatusCheckEvery));
        if (link.quit) return DeviceEvent::Exit;
        if (std::chrono::steady_clock::now() - lastStatusCheck >=
            SdlAudioDevice::StatusCheckEvery) {
          lastStatusCheck = std::chrono::steady_clock::now();
          bool gone = false;
          unlocked(hold, false,
                   [&] { gone = sdl_->getAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; });
          if (gone) return DeviceEvent::Gone;
        }
        break;
      }
      case DeviceState::Parked:
        if (want) return DeviceEvent::Want;
        if (std::chrono::steady_clock::now() - parkedSince >= SdlAudioDevice::IdleCloseAfter) {
          return DeviceEvent::Idle;
        }
        link.changed.wait_until(hold, parkedSince + SdlAudioDevice::IdleCloseAfter);
        break;
      case DeviceState::Closed:
        if (want) return DeviceEvent::Want;
        link.changed.wait(hold);
        break;
      default:
        link.changed.wait(hold);
        break;
    }
  }
}

DeviceEvent DeviceThread::open(Lock& hold) {
  Link& link = *link_;
  std::string why;
  if (!sdl_) {
    unlocked(hold, true, [&] { sdl_ = link.load(why); });
    if (!sdl_) {
      link.failure = "no audio output could be started (" + why + ")";
      return DeviceEvent::OpenFailed;
    }
    sdl_->logSetOutputFunction(&discardSdlLog, nullptr);
    // Signals belong to the game's thread; SDL must not install handlers of its own.
    sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_->setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Talverin");
    sdl_->setHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
  }
  if (!subsystem_) {
    unlocked(hold, true, [&] { subsystem_ = sdl_->initSubSystem(SDL_INIT_AUDIO) == 0; });
    if (!subsystem_) {
      link.failure = "no audio output could be started (" + sdlError(*sdl_) + ")";
      return DeviceEvent::OpenFailed;
    }
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(PreferredRateHz);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = SdlAudioDevice::BufferFrames;
  wanted.callback = &fillCallback;
  wanted.userdata = link_.get();
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID device = 0;
  // Opened paused: nothing is rendered before the stream's timing is set.
  unlocked(hold, true, [&] {
    device =
        sdl_->openAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  });
  if (device == 0) {
    const bool first = link.firstOpened == Never;
    if (first) {
      link.failure = "no audio device could be opened (" + sdlError(*sdl_) + ")";
    }
    return DeviceEvent::OpenFailed;
  }
  device_ = device;
  const std::uint32_t rate =
      obtained.freq > 0 ? static_cast<std::uint32_t>(obtained.freq) : PreferredRateHz;
  const std::size_t frames = obtained.samples > 0 ? obtained.samples : SdlAudioDevice::BufferFrames;
  {
    std::lock_guard<std::mutex> target(link.targetLock);
    link.timing = newStreamTiming(rate, frames);
    link.renderer.emplace(rate);
  }
  hold.unlock();
  const std::int64_t now = gameNow(link);
  hold.lock();
  if (link.firstOpened == Never) {
    link.firstOpened = now;
  } else if (link.lostAt != Never) {
    link.cameBack = true;
  }
  fresh_ = true;
  return DeviceEvent::Opened;
}

void DeviceThread::start(Lock& hold) {
  unlocked(hold, false, [this] {
    // The parked thread takes the lock as soon as it is free and, unpaused, calls back at once.
    sdl_->pauseAudioDevice(device_, 0);
    if (holdsDeviceLock_) sdl_->unlockAudioDevice(device_);
  });
  holdsDeviceLock_ = false;
  fresh_ = false;
}

void DeviceThread::park(Lock& hold) {
  if (holdsDeviceLock_) return;
  unlocked(hold, false, [this] {
    // Waits for a callback in progress to end; SDL's thread then stops before its next one. The
    // device lock is recursive, so the pause, which takes it too, goes through.
    sdl_->lockAudioDevice(device_);
    sdl_->pauseAudioDevice(device_, 1);
  });
  holdsDeviceLock_ = true;
}

void DeviceThread::close(Lock& hold) {
  Link& link = *link_;
  // Closing waits for SDL's thread, which a device that stopped taking sound may never let go:
  // the end of the run waits for a close only while the device keeps up.
  const bool keepsUp =
      holdsDeviceLock_ || fresh_ ||
      GameClock::monotonicNs() - link.lastCallback.load() < ns(SdlAudioDevice::KeepsUpWithin);
  unlocked(hold, !keepsUp, [this] {
    // Released, still paused, SDL's thread writes silence until the close ends it.
    if (holdsDeviceLock_) sdl_->unlockAudioDevice(device_);
    sdl_->closeAudioDevice(device_);
  });
  holdsDeviceLock_ = false;
  device_ = 0;
  std::lock_guard<std::mutex> target(link.targetLock);
  link.renderer.reset();
}

void DeviceThread::run() {
  SquareWave::prepare();
  Link& link = *link_;
  Lock hold(link.lock);
  DeviceState state = DeviceState::Closed;
  DeviceEvent event = DeviceEvent::Want;  // the thread starts with the first sound
  for (;;) {
    hold.unlock();
    const std::int64_t now = gameNow(link);
    hold.lock();
    const DeviceStep step = nextDeviceStep(state, event, wanted(now), link.quit);
    if (state != DeviceState::Closing && step.state == DeviceState::Closing &&
        event == DeviceEvent::Gone && link.lostAt == Never) {
      link.lostAt = now;
    }
    state = step.state;
    link.state = state;
    link.changed.notify_all();
    switch (step.action) {
      case DeviceAction::Open:
        event = open(hold);
        continue;
      case DeviceAction::Start:
        start(hold);
        break;
      case DeviceAction::Park:
        park(hold);
        break;
      case DeviceAction::Close:
        close(hold);
        event = DeviceEvent::Closed;
        continue;
      case DeviceAction::Quit:
        // A parked device (SDL's thread waiting on the lock this thread holds) is left for the
        // end of the process: quitting the subsystem would wait for that thread.
        if (subsystem_ && !holdsDeviceLock_) {
          unlocked(hold, true, [this] { sdl_->quitSubSystem(SDL_INIT_AUDIO); });
        }
        link.finished = true;
        link.changed.notify_all();
        return;
      case DeviceAction::None:
        break;
    }
    event = awaitEvent(hold, state);
  }
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(const SharedSchedule& schedule, GameClock& clock, Loader load)
    : link_(std::make_shared<Link>()) {
  link_->schedule = &schedule;
  link_->clock = &clock;
  link_->load = std::move(load);
}

SdlAudioDevice::~SdlAudioDevice() {
  {
    Lock hold(link_->lock);
    link_->quit = true;
    link_->changed.notify_all();
    // A device thread stuck in a call that may never return is not waited for at all; one that
    // is closing the device normally gets ExitWait.
    link_->changed.wait_for(
        hold, ExitWait, [this] { return link_->finished || !link_->started || link_->mayHang; });
  }
  // From here on neither the device thread nor SDL's callback reaches what this object lent.
  std::lock_guard<std::mutex> hold(link_->targetLock);
  link_->schedule = nullptr;
  link_->clock = nullptr;
}

void SdlAudioDevice::soundScheduled(std::int64_t untilTick) {
  const std::int64_t until = tickStartNs(untilTick);
  const std::int64_t now = link_->clock->now();
  std::lock_guard<std::mutex> hold(link_->lock);
  if (link_->firstWanted == Never) link_->firstWanted = now;
  link_->wantedUntil = std::max(link_->wantedUntil, until);
  if (!link_->started && !link_->quit) {
    link_->started = true;
    // The game's thread alone takes the run's signals: the device thread, and the threads SDL
    // starts from it, inherit a mask that blocks them all but the faults, whose handler must
    // run on the thread that met them.
    sigset_t all;
    sigset_t former;
    sigfillset(&all);
    for (int fault : CrashSignals) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &former);
    // Detached: a thread stuck in SDL must never hold up the end of the run.
    try {
      std::thread([link = link_] { DeviceThread(link).run(); }).detach();
    } catch (const std::system_error& failure) {
      // No thread (no memory for its stack, too many threads): the game goes on without sound.
      link_->failure = std::string("no thread for the audio device (") + failure.what() + ")";
      link_->state = DeviceState::Failed;
    }
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
  }
  link_->changed.notify_all();
}

void SdlAudioDevice::soundExpected() {
  {
    std::lock_guard<std::mutex> hold(link_->lock);
    // Only once a sound has started the device thread, and only for a device that is closed or
    // closing (an open one is ready already).
    const bool closed = link_->state == DeviceState::Closed || link_->state == DeviceState::Closing;
    if (!link_->started || !closed) return;
  }
  // Wanted from now on for a moment: opened (if closed), then parked.
  soundScheduled(tickAt(link_->clock->now()));
}

bool SdlAudioDevice::audible() const {
  std::lock_guard<std::mutex> hold(link_->lock);
  return link_->state == DeviceState::Playing || link_->state == DeviceState::Parked;
}

std::string SdlAudioDevice::statusMessage() const {
  std::lock_guard<std::mutex> hold(link_->lock);
  const Link& link = *link_;
  if (link.firstWanted == Never) return {};
  if (link.firstOpened == Never) {
    if (!link.failure.empty()) return "sound was off: " + link.failure;
    return "sound was off: the audio device did not answer";
  }
  if (link.lostAt != Never) {
    std::string line =
        "sound went off " + sinceStart(link.lostAt) + " into the game: the audio device was lost";
    if (link.cameBack) line += ", and came back later";
    return line;
  }
  if (link.firstOpened - link.firstWanted >= ns(LateOpenReported)) {
    return "sound began " + sinceStart(link.firstOpened - link.firstWanted) +
           " late: the audio device was slow to open";
  }
  return {};
}
