#include "audio/tick_clock.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

constexpr std::int64_t ns(std::chrono::nanoseconds d) { return d.count(); }

// How far into the game a moment lies, for the player: "2.3 s" or "4 min 05 s".
std::string sinceStart(std::int64_t nanoseconds) {
  const double seconds = static_cast<double>(nanoseconds) / 1e9;
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    const auto whole = static_cast<long long>(seconds);
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

TickClock::TickClock(std::function<void(bool)> wantStream, std::function<Clock::time_point()> now)
    : SampledSoundBackend(PreferredSampleRateHz),
      wantStream_(std::move(wantStream)),
      now_(std::move(now)) {}

std::int64_t TickClock::nowNs() const { return ns(now_().time_since_epoch()); }

void TickClock::want(bool stream) {
  quietBuffers_ = 0;
  if (streamWanted_ == stream) return;
  streamWanted_ = stream;
  if (wantStream_) wantStream_(stream);
}

void TickClock::startSoundTick() {
  const std::int64_t now = nowNs();
  if (!started_) {
    started_ = true;
    firstStart_ = now;
  }
  if (device_ == Device::Carrying) {
    // The run begins with the next sample the device asks for; if it does not ask within
    // LateBound, real time takes the run from here.
    sampleClock().start(samplesRendered());
    anchor_ = {now, samplesRendered()};
    heardAt_ = std::max(heardAt_, now);
    // A stream that was parked or closed starts again: it is not steady until it has played.
    if (!calledBack_ || now - lastCallback_ > ns(LateBound)) carryingSince_ = now;
  } else {
    realTime_ = true;
    realOrigin_ = now;
    realNextTick_ = 1;
  }
  want(true);
  timerChanged_.notify_all();
}

void TickClock::stopSoundTick() {
  realTime_ = false;
  SampledSoundBackend::stopSoundTick();
  // With no device to fade out on, nothing more is needed of the stream.
  if (device_ != Device::Carrying) want(false);
}

bool TickClock::deviceOpened(std::uint32_t rateHz) {
  std::lock_guard<std::mutex> hold(driverLock());
  const std::int64_t now = nowNs();
  if (!everOpened_ && started_ && now - firstStart_ > ns(OpenBound)) {
    failure_ = "the audio device did not open within " + std::to_string(OpenBound.count()) + " s";
    if (device_ == Device::Carrying) handBack(now);
    device_ = Device::None;
    return false;
  }
  everOpened_ = true;
  if (rateHz != sampleRateHz()) {
    // Only a stopped sample clock can change its rate: real time counts until the first
    // callback at the new rate takes the run over.
    if (device_ == Device::Carrying) handBack(now);
    changeSampleRate(rateHz);
  }
  return true;
}

void TickClock::deviceFailed(const std::string& why) {
  std::lock_guard<std::mutex> hold(driverLock());
  const std::int64_t now = nowNs();
  if (device_ == Device::Carrying) handBack(now);
  if (!everOpened_) {
    failure_ = why;
  } else if (!lost_) {
    lost_ = true;
    lostAt_ = std::max(heardAt_, firstStart_);
    lostReason_ = why;
  }
  device_ = Device::None;
  quietAfterSteady_ = false;
}

void TickClock::fill(float* out, std::size_t count) {
  std::lock_guard<std::mutex> hold(driverLock());
  const std::int64_t now = nowNs();
  if (device_ == Device::None) {
    skipLocked(out, count);
    return;
  }
  if (device_ == Device::Waiting) join(now);
  // Steadiness counts from the first callback after a silence: the device's start, or its
  // restart after the stream was parked, closed or stopped.
  if (!calledBack_ || now - lastCallback_ > ns(LateBound)) carryingSince_ = now;
  calledBack_ = true;
  lastCallback_ = now;
  anchor_ = {now, samplesRendered()};
  heardAt_ = now;
  // With the tick stopped and the speaker quiet, nothing can sound in this buffer: no tick runs
  // during it, and the speaker changes only under the driver lock, held here.
  const bool silent = !sampleClock().running() && speakerQuiet();
  renderLocked(out, count);
  quietBuffers_ = silent ? std::min(quietBuffers_ + 1, QuietBuffersBeforeIdle) : 0;
  if (streamWanted_ && quietBuffers_ == QuietBuffersBeforeIdle) want(false);
}

std::optional<TickClock::Clock::time_point> TickClock::nextTimer() const {
  std::int64_t at = 0;
  if (realTime_) {
    at = realOrigin_ + tickNanoseconds(realNextTick_ + TicksPerWakeup - 1);
  } else if (device_ == Device::Carrying && sampleClock().running()) {
    at = heardAt_ + ns(LateBound) + 1;  // the first moment the device counts as late
  } else {
    return std::nullopt;
  }
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Nanoseconds(at)));
}

void TickClock::onTimer(Clock::time_point asked) {
  const std::int64_t now = nowNs();
  const std::int64_t overslept = now - ns(asked.time_since_epoch());
  if (overslept > ns(StoppedOvershoot)) excuseStop(now, overslept);
  if (device_ == Device::Carrying && sampleClock().running() && now - heardAt_ > ns(LateBound)) {
    handBack(now);
  }
  runDueRealTicks(now);
  if (!lost_ && lostBy(now)) {
    lost_ = true;
    lostAt_ = quietSince_;
    lostReason_ = "the audio device stopped taking sound";
  }
}

void TickClock::excuseStop(std::int64_t now, std::int64_t overslept) {
  // Nothing was heard or counted while the process stood still; the run goes on from where it
  // stood, and the device gets a fresh start, as after opening.
  realOrigin_ += overslept;
  anchor_.nanoseconds += overslept;
  heardAt_ = std::max(heardAt_ + overslept, now);
  carryingSince_ = now;
  quietAfterSteady_ = false;
}

void TickClock::runDueRealTicks(std::int64_t now) {
  // Counted before the handler runs: it may stop the run, and a later start must not be undone.
  while (realTime_ && realOrigin_ + tickNanoseconds(realNextTick_) <= now) {
    ++realNextTick_;
    runTick();
  }
}

void TickClock::handBack(std::int64_t now) {
  quietAfterSteady_ = calledBack_ && lastCallback_ - carryingSince_ >= ns(SteadyTime);
  quietSince_ = lastCallback_;
  device_ = Device::Waiting;
  if (sampleClock().running()) {
    realOrigin_ = wallOriginOf(sampleClock().origin(), anchor_, sampleRateHz());
    realNextTick_ = sampleClock().nextTick();
    realTime_ = true;
    SampledSoundBackend::stopSoundTick();
    runDueRealTicks(now);
  }
  timerChanged_.notify_all();
}

void TickClock::join(std::int64_t now) {
  if (realTime_) {
    runDueRealTicks(now);
    if (realTime_) {
      const StreamAnchor here{now, samplesRendered()};
      sampleClock().resume(streamOriginOf(realOrigin_, here, sampleRateHz()), realNextTick_);
      realTime_ = false;
    }
  }
  if (lost_) cameBack_ = true;
  device_ = Device::Carrying;
  carryingSince_ = now;
  quietAfterSteady_ = false;
}

bool TickClock::lostBy(std::int64_t now) const {
  return device_ == Device::Waiting && quietAfterSteady_ && now - quietSince_ > ns(StallBound);
}

std::string TickClock::statusMessage() const {
  std::lock_guard<std::mutex> hold(driverLock());
  if (!everOpened_) {
    if (!started_) return {};
    return "sound was off: " +
           (failure_.empty() ? std::string("the audio device did not answer") : failure_);
  }
  const bool lost = lost_ || lostBy(nowNs());
  if (!lost) return {};
  const std::int64_t at = lost_ ? lostAt_ : quietSince_;
  std::string line = "sound went off " + sinceStart(at - firstStart_) + " into the game: " +
                     (lost_ ? lostReason_ : std::string("the audio device stopped taking sound"));
  if (cameBack_) line += ", and came back later";
  return line;
}
