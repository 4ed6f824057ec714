#include "audio/sdl_audio_device.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "audio/device_life.h"
#include "audio/late_start.h"
#include "audio/running_dry.h"
#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "audio/tone_renderer.h"
#include "run/crash_signals.h"
#include "sound/sound_time.h"

namespace {

constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::min();
constexpr std::uint32_t PreferredRateHz = 48000;

std::int64_t ns(std::chrono::nanoseconds span) { return span.count(); }

// The sounds after a silence that were not heard.
struct SilenceLosses {
  std::int64_t firstAt = Never;  // the first one's game time
  int count = 0;
};

}  // namespace

struct SdlAudioDevice::Link {
  // Held by the callback while it renders: what this object lent the device, null once it is
  // gone.
  std::mutex targetLock;
  const SharedSchedule* schedule = nullptr;
  GameClock* clock = nullptr;
  // The stream: used by the callback while the stream runs, set by the device thread while it
  // is paused (no callback then).
  StreamTiming timing;
  std::optional<ToneRenderer> renderer;
  std::atomic<std::int64_t> lastCallback{0};      // monotonic ns of the latest callback
  std::atomic<std::int64_t> lastCallbackGame{0};  // game ns of the latest callback, or of the start
  FallsSeen falls;                                // when they came (the callback's own)
  std::atomic<int> closeFalls{0};                 // of them, those a moment after the one before
  std::atomic<std::int64_t> heardFrom{Never};     // game ns the first buffer of any stream sounds
  // Of the current stream: where its first buffer sounds, and the first tone it found for the
  // sound it was opened for (Never: none), set together by its first callback.
  std::atomic<std::int64_t> streamHeardFrom{Never};
  std::atomic<std::int64_t> streamJoinedTone{Never};
  std::uint64_t continuesSeen = 0;  // the clock's continues the stream was placed for
  std::int64_t stopsSeen = 0;       // the clock's stopsCountedNs() at those continues
  // Game ns the music was first cut: a stream ran dry, or a fall skipped the music a lag held.
  // Told after the game, whether or not a status check came before the music ended.
  std::atomic<std::int64_t> cutAt{Never};

  // The device thread's orders and what it tells back (taken before targetLock, see the header).
  std::mutex lock;
  std::condition_variable changed;   // notified on every order
  std::int64_t wantedUntil = Never;  // game ns the last scheduled sound ends at
  bool started = false;              // the device thread has been started
  bool quit = false;                 // the run is over
  bool finished = false;             // the device thread has ended
  bool mayHang = false;              // it is in a call that may never return
  bool abortedAtExit = false;        // the run ended with its music dropped
  DeviceState state = DeviceState::Closed;
  // For the player's note after the game, in game ns:
  std::int64_t firstWanted = Never;  // the first sound
  std::int64_t firstOpened = Never;  // the first device opened
  std::int64_t lostAt = Never;       // the device was first lost (gone, or not to be opened again)
  std::int64_t cameBackAt = Never;   // a device opened again after the latest loss
  std::int64_t lostAgainAt = Never;  // lost again after coming back
  bool lost = false;                 // lost and not back yet
  bool reopenedLarger = false;       // a stream that ran dry was opened again holding more
  // The current stream was opened again for a sound after a silence, wanted from then; Never for
  // any other open (the first, a retry after a loss, a larger buffer).
  std::int64_t reopenWanted = Never;
  SilenceLosses silenceLosses;  // the sounds after a silence that were not heard
  std::string failure;          // why no device could be had at first
  // A failed open is tried again for a sound scheduled after it, at most every RetryEvery.
  std::int64_t failedAt = Never;       // game ns of the latest failed open
  bool scheduledSinceFailure = false;  // a sound was scheduled after it
  std::int64_t openingSince = 0;       // monotonic ns the open in progress began
  std::int64_t wantedSince = Never;    // game ns sound was first wanted of a device not open
  std::atomic<std::int64_t> renderedUntil{Never};  // game ns the stream has rendered up to
  bool latencyChosen = false;  // PULSE_LATENCY_MSEC was set by the player: it is left alone
  bool playsNothing = false;   // SDL's driver is one that plays nowhere: nobody hears the music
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
  // No mark of life here: a callback may come after a stop ends and before the SIGCONT handler
  // has counted it, and would make the stop count for nothing.
  link.lastCallback = GameClock::monotonicNs();
  // Read in this order: a clock found running has counted its thaw in continues().
  const bool stands = link.clock->standing();
  const std::uint64_t continues = link.clock->continues();
  const BufferStep step = bufferStep(stands, continues, link.continuesSeen);
  if (step == BufferStep::Silence) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  if (step == BufferStep::Continue) {
    link.continuesSeen = continues;
    // What the clock counted as stopped is what the server played on meanwhile, as far as the
    // stream's lead took it.
    const std::int64_t stops = link.clock->stopsCountedNs();
    streamContinued(link.timing, stops - link.stopsSeen);
    link.stopsSeen = stops;
  }
  const ToneSchedule schedule = link.schedule->copy();
  const std::int64_t now = link.clock->now();
  link.lastCallbackGame = now;
  const int fallsBefore = link.timing.fellBehind;
  const int heldSkippedBefore = link.timing.heldMusicSkipped;
  const std::int64_t bufferSounds =
      placeBuffer(link.timing, now, count, schedule, link.renderer->quiet());
  if (link.heardFrom.load() == Never) link.heardFrom = bufferSounds;
  if (link.streamHeardFrom.load() == Never) {
    link.streamJoinedTone = link.timing.joinedToneNs == NoTick ? Never : link.timing.joinedToneNs;
    link.streamHeardFrom = bufferSounds;
  }
  link.renderer->render(schedule, link.timing, out, count);
  const std::int64_t muted = std::clamp<std::int64_t>(
      link.timing.silentUntilFrame - link.timing.nextFrame, 0, static_cast<std::int64_t>(count));
  std::fill(out, out + muted, 0.0F);
  bufferDone(link.timing, count);
  link.renderedUntil = frameTimeNs(link.timing, link.timing.nextFrame);
  if (link.timing.fellBehind != fallsBefore) {
    fellBehindAt(link.falls, now, ns(RunningDryWithin));
    link.closeFalls = link.falls.closeFalls;
    const bool cut = link.falls.closeFalls > 0 || link.timing.heldMusicSkipped != heldSkippedBefore;
    if (cut && link.cutAt.load() == Never) link.cutAt = now;
  }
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

void markAlive(Link& link, std::int64_t monotonic) {
  std::lock_guard<std::mutex> hold(link.targetLock);
  if (link.clock != nullptr) link.clock->markAlive(monotonic);
}

// Whether the device thread is in an open that may still bring a device in time for music left.
bool openingForMusic(const Link& link, std::int64_t monotonic) {
  return link.state == DeviceState::Opening && monotonic - link.openingSince < ns(LateOpenHold) &&
         !link.abortedAtExit;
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

// The sound after a silence the current stream was opened for, as far as it was heard by `now`.
// Read in this order: the first callback sets the joined tone before where it was heard.
SoundAfterASilence soundAfterASilence(const Link& link) {
  SoundAfterASilence sound{.wantedNs = link.reopenWanted,
                           .wantedUntilNs = link.wantedUntil,
                           .firstToneNs = {},
                           .heardFromNs = {}};
  if (const std::int64_t heardFrom = link.streamHeardFrom; heardFrom != Never) {
    sound.heardFromNs = heardFrom;
    if (const std::int64_t tone = link.streamJoinedTone; tone != Never) sound.firstToneNs = tone;
  }
  return sound;
}

// Counts into `losses` the sound after a silence the stream was opened for, if there is one and
// it went unheard by game time `now`. A device lost meanwhile is told of as lost instead.
void tallySoundAfterASilence(const Link& link, std::int64_t now, SilenceLosses& losses) {
  if (link.reopenWanted == Never || link.lost) return;
  const SoundAfterASilence sound = soundAfterASilence(link);
  if (!lossAfterASilenceTold(sound, now, ns(SdlAudioDevice::LostAfterASilenceReported))) return;
  if (losses.firstAt == Never) losses.firstAt = sound.firstToneNs.value_or(sound.wantedNs);
  ++losses.count;
}

// The stream opened for a sound after a silence ends (or the run does) at game time `now`.
void judgeSoundAfterASilence(Link& link, std::int64_t now) {
  tallySoundAfterASilence(link, now, link.silenceLosses);
  link.reopenWanted = Never;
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
  // Whether a closed device is to be opened: sound is wanted, and no open failed since the
  // latest sound was scheduled, nor within RetryEvery.
  bool mayOpen(std::int64_t now) const {
    const Link& link = *link_;
    return wanted(now) && mayOpenAgain(now, link.failedAt, link.scheduledSinceFailure,
                                       ns(SdlAudioDevice::RetryEvery));
  }
  DeviceEvent openFailed(Lock& hold, std::int64_t from, const std::string& why);
  void drain(Lock& hold);
  DeviceEvent awaitEvent(Lock& hold, DeviceState state);
  DeviceEvent open(Lock& hold);
  void start(Lock& hold);
  void park(Lock& hold);
  void close(Lock& hold);
  void unpark(Lock& hold);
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
  bool closedForSilence_ = false;   // the device was last closed for a silence (not starved, gone)
  std::uint16_t bufferFrames_ = SdlAudioDevice::BufferFrames;  // asked of the next open
};

DeviceEvent DeviceThread::awaitEvent(Lock& hold, DeviceState state) {
  Link& link = *link_;
  std::int64_t lastStatusCheck = GameClock::monotonicNs();
  int closeFallsAtCheck = link.closeFalls.load();
  const std::int64_t parkedSince = lastStatusCheck;
  for (;;) {
    if (link.quit) return DeviceEvent::Exit;
    hold.unlock();
    const std::int64_t now = gameNow(link);
    hold.lock();
    if (link.quit) return DeviceEvent::Exit;
    const bool want = wanted(now);
    switch (state) {
      case DeviceState::Playing: {
        // Quiet once the stream too has rendered the end (it may lag the clock after a late
        // open or a continue), or the lag has outlasted what a late open may hold.
        const std::int64_t quietAt = link.wantedUntil + ns(SdlAudioDevice::ParkAfter);
        if (!want && (link.renderedUntil.load() >= quietAt || now >= quietAt + ns(LateOpenHold))) {
          return DeviceEvent::Quiet;
        }
        const std::int64_t wait = want ? std::min(quietAt - now, ns(SdlAudioDevice::MarkAliveEvery))
                                       : ns(SdlAudioDevice::MarkAliveEvery);
        const std::int64_t deadline = GameClock::monotonicNs() + wait;
        link.changed.wait_for(hold, std::chrono::nanoseconds(wait));
        if (link.quit) return DeviceEvent::Exit;
        const std::int64_t woke = GameClock::monotonicNs();
        // Only a punctual wake is a mark of life: one held up past the bound may come from a
        // stop that has ended but not yet been counted.
        if (woke - deadline < ns(SdlAudioDevice::MarkLateBound)) {
          hold.unlock();
          markAlive(link, woke);
          hold.lock();
        }
        if (woke - lastStatusCheck >= ns(SdlAudioDevice::StatusCheckEvery)) {
          lastStatusCheck = woke;
          bool gone = false;
          unlocked(hold, false,
                   [&] { gone = sdl_->getAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; });
          if (gone || streamGone(now, link.lastCallbackGame.load(),
                                 ns(SdlAudioDevice::SilentStreamGoneAfter))) {
            return DeviceEvent::Gone;
          }
          const int closeFalls = link.closeFalls.load();
          const bool starved = closeFalls != closeFallsAtCheck;
          closeFallsAtCheck = closeFalls;
          if (starved && bufferFrames_ < SdlAudioDevice::LargestBufferFrames) {
            bufferFrames_ = static_cast<std::uint16_t>(bufferFrames_ * 2);
            link.reopenedLarger = true;
            return DeviceEvent::Starved;
          }
        }
        break;
      }
      case DeviceState::Parked: {
        if (want) return DeviceEvent::Want;
        const std::int64_t left =
            parkedSince + ns(SdlAudioDevice::IdleCloseAfter) - GameClock::monotonicNs();
        if (left <= 0) return DeviceEvent::Idle;
        link.changed.wait_for(hold, std::chrono::nanoseconds(left));
        break;
      }
      case DeviceState::Closed:
        if (mayOpen(now)) return DeviceEvent::Want;
        if (want && link.scheduledSinceFailure) {
          link.changed.wait_for(
              hold, std::chrono::nanoseconds(link.failedAt + ns(SdlAudioDevice::RetryEvery) - now));
        } else {
          link.changed.wait(hold);
        }
        break;
      default:
        link.changed.wait(hold);
        break;
    }
  }
}

// `from`: the game time sound was wanted from, which the failure cost. The next try is timed from
// the failure's own end, so that an open that takes long (a server that must be started first)
// is still tried no more than once every RetryEvery.
DeviceEvent DeviceThread::openFailed(Lock& hold, std::int64_t from, const std::string& why) {
  Link& link = *link_;
  hold.unlock();
  const std::int64_t now = gameNow(link);
  hold.lock();
  link.failedAt = now;
  link.scheduledSinceFailure = false;
  link.reopenWanted = Never;  // told of as a loss
  if (link.firstOpened == Never) {
    if (link.failure.empty()) link.failure = why;  // the first reason: later ones only echo it
  } else if (!link.lost) {
    link.lost = true;
    (link.lostAt == Never ? link.lostAt : link.lostAgainAt) = from;
  }
  return DeviceEvent::OpenFailed;
}

// Has libpulse ask the server for ServerAhead of latency, more in proportion for a stream
// opened with a larger buffer of `frames` (a far server that kept it starving). Read by libpulse
// as it connects the stream, on this thread; set only while SDL's audio is not started (no
// thread of SDL or libpulse runs then), and the game's thread reads no environment once it runs.
void askServerAhead(std::uint16_t frames) {
  const long long ms = SdlAudioDevice::ServerAhead.count() * frames / SdlAudioDevice::BufferFrames;
  setenv("PULSE_LATENCY_MSEC", std::to_string(ms).c_str(), 1);
}

// Why SDL failed, blaming only a driver the player chose: left to itself SDL tries each driver
// in turn and keeps only the last one's error (ALSA's, when no sound server answered).
std::string failureText(const char* what, const SdlAudioApi& sdl) {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  if (chosen == nullptr || *chosen == '\0') {
    return std::string(what) + " (no sound server or audio device answered)";
  }
  return std::string(what) + " (" + sdlError(sdl) + ")";
}

DeviceEvent DeviceThread::open(Lock& hold) {
  Link& link = *link_;
  std::string why;
  link.openingSince = GameClock::monotonicNs();
  hold.unlock();
  const std::int64_t now = gameNow(link);
  hold.lock();
  // The stream joins from the first sound wanted since the device was last open: the sound
  // that made it open is heard whole.
  const std::int64_t openFrom =
      link.wantedSince == Never ? now : link.wantedSince - ns(SdlAudioDevice::JoinSlack);
  link.reopenWanted =
      closedForSilence_ && link.firstOpened != Never && !link.lost && link.wantedSince != Never
          ? openFrom
          : Never;
  // No stream runs while the device opens: what the last one heard is no part of this one.
  link.streamHeardFrom = Never;
  link.streamJoinedTone = Never;
  // Before SDL's audio starts (and with it libpulse's threads): see askServerAhead.
  if (!link.latencyChosen && !subsystem_) askServerAhead(bufferFrames_);
  if (!sdl_) {
    unlocked(hold, true, [&] { sdl_ = link.load(why); });
    if (!sdl_) return openFailed(hold, openFrom, "no audio output could be started (" + why + ")");
    sdl_->logSetOutputFunction(&discardSdlLog, nullptr);
    // Signals belong to the game's thread; SDL must not install handlers of its own.
    sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_->setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Talverin");
    sdl_->setHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
  }
  if (!subsystem_) {
    unlocked(hold, true, [&] { subsystem_ = sdl_->initSubSystem(SDL_INIT_AUDIO) == 0; });
    if (!subsystem_) {
      return openFailed(hold, openFrom, failureText("no audio output could be started", *sdl_));
    }
    // A driver that plays nowhere (chosen by name: SDL never falls back to it) opens as any
    // other and keeps the timing, but nobody hears it.
    const char* driver = sdl_->getCurrentAudioDriver ? sdl_->getCurrentAudioDriver() : nullptr;
    link.playsNothing = driver != nullptr && std::string_view(driver) == "dummy";
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(PreferredRateHz);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = bufferFrames_;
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
    const std::string text = failureText("no audio device could be opened", *sdl_);
    // Released, so that the next try starts SDL afresh (a server started since is found).
    unlocked(hold, true, [this] { sdl_->quitSubSystem(SDL_INIT_AUDIO); });
    subsystem_ = false;
    return openFailed(hold, openFrom, text);
  }
  device_ = device;
  const std::uint32_t rate =
      obtained.freq > 0 ? static_cast<std::uint32_t>(obtained.freq) : PreferredRateHz;
  const std::size_t frames = obtained.samples > 0 ? obtained.samples : bufferFrames_;
  hold.unlock();
  const std::int64_t openedAt = gameNow(link);
  hold.lock();
  {
    std::lock_guard<std::mutex> target(link.targetLock);
    link.timing = newStreamTiming(rate, frames, openFrom, openedAt);
    link.renderedUntil = Never;
    link.falls = FallsSeen{};
    link.closeFalls = 0;
    link.continuesSeen = link.clock == nullptr ? 0 : link.clock->continues();
    link.stopsSeen = link.clock == nullptr ? 0 : link.clock->stopsCountedNs();
    link.renderer.emplace(rate);
  }
  if (link.firstOpened == Never) {
    link.firstOpened = openedAt;
  } else if (link.lost) {
    link.lost = false;
    link.cameBackAt = openedAt;
  }
  link.failedAt = Never;
  link.wantedSince = Never;
  fresh_ = true;
  return DeviceEvent::Opened;
}

void DeviceThread::start(Lock& hold) {
  // A stream is given its time to call back from its start, not from before a park.
  link_->lastCallbackGame = gameNow(*link_);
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

// A parked device's callback thread sleeps on SDL's device lock. A driver that calls back from
// a thread of its own (SDL's PipeWire driver) frees that lock in the close before it stops the
// thread, and a thread still asleep on the lock then sleeps on freed memory for good: the close,
// which waits for it, never returns, and the server goes on driving the stream (a wakeup of
// the program every buffer). So the lock is let go first and the stream runs, silent, until a
// callback has come, which puts SDL's thread past the lock; then it is paused again.
void DeviceThread::unpark(Lock& hold) {
  Link& link = *link_;
  const std::int64_t since = GameClock::monotonicNs();
  unlocked(hold, false, [this] {
    sdl_->pauseAudioDevice(device_, 0);
    sdl_->unlockAudioDevice(device_);
  });
  holdsDeviceLock_ = false;
  const std::int64_t until = since + ns(SdlAudioDevice::KeepsUpWithin);
  while (link.lastCallback.load() < since && GameClock::monotonicNs() < until) {
    link.changed.wait_for(hold, SdlAudioDevice::UnparkPollEvery);
  }
  unlocked(hold, false, [this] { sdl_->pauseAudioDevice(device_, 1); });
}

void DeviceThread::close(Lock& hold) {
  Link& link = *link_;
  // Closing waits for SDL's thread, which a device that stopped taking sound may never let go:
  // the end of the run waits for a close only while the device keeps up.
  const bool keepsUp =
      holdsDeviceLock_ || fresh_ ||
      GameClock::monotonicNs() - link.lastCallback.load() < ns(SdlAudioDevice::KeepsUpWithin);
  if (holdsDeviceLock_) unpark(hold);
  hold.unlock();
  const std::int64_t closedAt = gameNow(link);
  hold.lock();
  judgeSoundAfterASilence(link, closedAt);
  // Still paused, SDL's thread writes silence until the close ends it.
  unlocked(hold, !keepsUp, [this] { sdl_->closeAudioDevice(device_); });
  holdsDeviceLock_ = false;
  device_ = 0;
  {
    std::lock_guard<std::mutex> target(link.targetLock);
    link.renderer.reset();
  }
  // Closed for a silence: SDL's audio is released as well, so that nothing of it (a driver's
  // hotplug thread, a server connection) wakes the program while it waits for a key.
  if (!link.quit) {
    unlocked(hold, true, [this] { sdl_->quitSubSystem(SDL_INIT_AUDIO); });
    subsystem_ = false;
  }
}

void DeviceThread::drain(Lock& hold) {
  Link& link = *link_;
  // The end of the run: what the stream still holds back (a late open, a continue) is played
  // first, for as long as a late open may hold it. A run that dropped its music (the player
  // stopped it now) plays none of it.
  const std::int64_t until =
      GameClock::monotonicNs() + ns(LateOpenHold) + ns(SdlAudioDevice::ParkAfter);
  while (GameClock::monotonicNs() < until) {
    bool left = false;
    {
      std::lock_guard<std::mutex> target(link.targetLock);
      left = link.schedule != nullptr && !link.schedule->copy().aborted &&
             link.renderedUntil.load() < link.wantedUntil;
    }
    if (!left) return;
    link.changed.wait_for(hold, std::chrono::milliseconds(10));
  }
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
    if (event == DeviceEvent::Gone && !link.lost) {
      link.lost = true;
      (link.lostAt == Never ? link.lostAt : link.lostAgainAt) = now;
    }
    if (step.action == DeviceAction::Close && state == DeviceState::Playing && link.quit) {
      drain(hold);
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
        closedForSilence_ = event == DeviceEvent::Idle;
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
  link_->latencyChosen = std::getenv("PULSE_LATENCY_MSEC") != nullptr;
  // Set once here, while the game's thread is the only one: the device thread's later settings
  // then replace the value of a variable the environment already holds, and never grow the
  // environment under a thread that reads it.
  if (!link_->latencyChosen) askServerAhead(BufferFrames);
}

SdlAudioDevice::~SdlAudioDevice() {
  {
    Lock hold(link_->lock);
    {
      std::lock_guard<std::mutex> target(link_->targetLock);
      link_->abortedAtExit = link_->schedule->copy().aborted;
    }
    link_->quit = true;
    link_->changed.notify_all();
    // A device thread stuck in a call that may never return is not waited for, unless it is an
    // open still within LateOpenHold with music left for it; one that is closing the device, or
    // playing out what a late stream holds back, gets ExitWait more.
    const std::int64_t until = GameClock::monotonicNs() + ns(ExitWait) + ns(LateOpenHold);
    for (;;) {
      if (link_->finished || !link_->started) break;
      const std::int64_t now = GameClock::monotonicNs();
      if (now >= until) break;
      if (link_->mayHang && !openingForMusic(*link_, now)) break;
      link_->changed.wait_for(hold, std::chrono::milliseconds(10));
    }
  }
  // From here on neither the device thread nor SDL's callback reaches what this object lent.
  std::lock_guard<std::mutex> hold(link_->targetLock);
  link_->schedule = nullptr;
  link_->clock = nullptr;
}

void SdlAudioDevice::soundScheduled(std::int64_t untilTick) {
  const std::int64_t until = tickStartNs(untilTick);
  const std::int64_t now = link_->clock->now();
  // Sound is due till the stream parks: the device thread marks the program alive meanwhile.
  link_->clock->dueUntil(until + ns(ParkAfter));
  std::lock_guard<std::mutex> hold(link_->lock);
  if (link_->firstWanted == Never) link_->firstWanted = now;
  if (link_->failedAt != Never) link_->scheduledSinceFailure = true;
  const bool open = link_->state == DeviceState::Playing || link_->state == DeviceState::Parked;
  if (!open && link_->wantedSince == Never) link_->wantedSince = now;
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
  const Link& link = *link_;
  HearingState hearing;
  hearing.state = link.state;
  hearing.lost = link.lost;
  hearing.failedSinceOpen = link.failedAt != Never;
  hearing.playsNothing = link.playsNothing;
  hearing.openingForNs = GameClock::monotonicNs() - link.openingSince;
  hearing.lateOpenHoldNs = ns(LateOpenHold);
  hearing.soundLeft = link.clock != nullptr && link.clock->now() < link.wantedUntil + ns(ParkAfter);
  return deviceHeard(hearing);
}

std::string SdlAudioDevice::statusMessage() const {
  std::lock_guard<std::mutex> hold(link_->lock);
  const Link& link = *link_;
  if (link.firstWanted == Never) return {};
  if (link.firstOpened == Never) {
    if (!link.failure.empty()) return "sound was off: " + link.failure;
    return "sound was off: the audio device did not answer";
  }
  std::string line;
  FirstSound first{.wantedNs = link.firstWanted, .openedNs = link.firstOpened, .heardFromNs = {}};
  if (const std::int64_t heardFrom = link.heardFrom; heardFrom != Never) {
    first.heardFromNs = heardFrom;
  }
  if (lateStartTold(first, ns(LateOpenReported))) {
    line =
        "sound began " + sinceStart(unheardStartNs(first)) + " late: " +
        (link.failure.empty() ? "the audio device was slow to open" : "until then " + link.failure);
  }
  if (const std::int64_t cutAt = link.cutAt; cutAt != Never) {
    if (!line.empty()) line += "; ";
    line += "the music was cut " + sinceStart(cutAt) +
            " into the game: the sound server answered too slowly to play it whole";
    if (link.reopenedLarger) line += ", and it was played with more delay after that";
  }
  SilenceLosses silence = link.silenceLosses;
  // The stream opened for the latest sound after a silence may still be open (or opening).
  if (link.clock != nullptr) tallySoundAfterASilence(link, link.clock->now(), silence);
  if (silence.count > 0) {
    if (!line.empty()) line += "; ";
    line += "the sound " + sinceStart(silence.firstAt) + " into the game";
    if (silence.count > 1) line += " (and " + std::to_string(silence.count - 1) + " later ones)";
    line += " was not heard: the audio device was too slow to open again after a silence";
  }
  if (link.lostAt != Never) {
    if (!line.empty()) line += "; ";
    line +=
        "sound went off " + sinceStart(link.lostAt) + " into the game: the audio device was lost";
    if (link.cameBackAt != Never) {
      line += ", and came back " + sinceStart(link.cameBackAt) + " into the game";
      if (link.lostAgainAt > link.cameBackAt) {
        line += ", and was lost again " + sinceStart(link.lostAgainAt) + " into the game";
      }
    }
  }
  return line;
}
