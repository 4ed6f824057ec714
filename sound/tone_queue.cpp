#include "sound/tone_queue.h"

#include <mutex>

namespace {

using Lock = std::unique_lock<std::mutex>;

}  // namespace

ToneQueue::ToneQueue(SoundBackend& backend) : backend_(backend) { backend_.attach(this); }

ToneQueue::~ToneQueue() {
  {
    Lock hold(backend_.driverLock());
    if (driver_.running) stopDriver();
  }
  backend_.attach(nullptr);
}

void ToneQueue::enqueue(const ToneEvent& event) {
  Lock hold(backend_.driverLock());
  // A halt may have left the queue full with nothing taking events: play them, as the next
  // enqueue would, so that this wait ends.
  if (full() && !driver_.running && !aborted_) startDriver();
  while (full() && !aborted_) backend_.awaitChange(hold, changed_);
  if (aborted_) return;
  store_[(head_ + pending_) % ToneQueueCapacity] = event;
  ++pending_;
  if (!driver_.running) startDriver();
}

void ToneQueue::waitUntilDrained() {
  Lock hold(backend_.driverLock());
  if (!driver_.running && pending_ > 0 && !aborted_) startDriver();
  // A stopped driver has nothing in progress: stopped by itself its count is 0, and a phase cut
  // short by halt() counts as finished.
  while (driver_.running && (pending_ > 0 || driver_.remainingTicks > DrainedTicksLeft) &&
         !aborted_) {
    backend_.awaitChange(hold, changed_);
  }
}

void ToneQueue::halt() {
  Lock hold(backend_.driverLock());
  if (driver_.running) stopDriver();
}

void ToneQueue::shutdown() {
  Lock hold(backend_.driverLock());
  while (driver_.running && !aborted_) backend_.awaitChange(hold, changed_);
  // Whatever state the run ended in, the platform is left quiet: speaker off, no tick.
  backend_.switchSpeakerOff();
  backend_.stopSoundTick();
}

void ToneQueue::abort() {
  Lock hold(backend_.driverLock());
  aborted_ = true;
  pending_ = 0;
  if (driver_.running) {
    stopDriver();
  } else {
    changed_.notify_all();
  }
}

std::size_t ToneQueue::pendingCount() const {
  Lock hold(backend_.driverLock());
  return pending_;
}

SpeakerDriver ToneQueue::driverState() const {
  Lock hold(backend_.driverLock());
  return driver_;
}

void ToneQueue::onSoundTick() {
  if (!driver_.running) return;  // a tick source that was stopped a moment ago
  // A count of 0 (an event the caller gave no sounding ticks) ends its phase on this tick, as 1
  // would, instead of wrapping around.
  if (driver_.remainingTicks > 0) --driver_.remainingTicks;
  if (driver_.remainingTicks > 0) {
    if (driver_.remainingTicks == DrainedTicksLeft) changed_.notify_all();
    return;
  }
  // The phase in progress has ended.
  if (driver_.pendingGap > 0) {
    driver_.remainingTicks = driver_.pendingGap;
    driver_.pendingGap = 0;
    backend_.setPeriod(SilencePeriod);
    return;
  }
  if (pending_ > 0) {
    const ToneEvent& event = store_[head_];
    head_ = (head_ + 1) % ToneQueueCapacity;
    --pending_;
    backend_.setPeriod(event.period <= SilencePeriod ? SilencePeriod : event.period);
    driver_.remainingTicks = event.soundTicks;
    driver_.pendingGap = event.gapTicks;
    changed_.notify_all();
    return;
  }
  stopDriver();
}

void ToneQueue::startDriver() {
  backend_.setPeriod(SilencePeriod);
  backend_.switchSpeakerOn();
  // The first tick ends this one-tick phase and takes the head event.
  driver_.remainingTicks = 1;
  driver_.pendingGap = 0;
  driver_.running = true;
  backend_.startSoundTick();
}

void ToneQueue::stopDriver() {
  backend_.switchSpeakerOff();
  backend_.stopSoundTick();
  driver_.running = false;
  changed_.notify_all();
}
