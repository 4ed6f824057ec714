#include "sound/tone_queue.h"

#include <algorithm>

#include "sound/sound_time.h"

ToneQueue::ToneQueue(SoundClock& clock) : clock_(clock) {}

std::int64_t ToneQueue::nowTick() const { return tickAt(clock_.now()); }

template <typename EndTick>
void ToneQueue::waitFor(EndTick endTick) {
  for (;;) {
    const std::int64_t tick = nowTick();
    const std::int64_t end = schedule_.change([&](ToneSchedule& s) { return endTick(s, tick); });
    if (end <= tick || end == NoTick) return;
    clock_.waitUntil(tickStartNs(end));
  }
}

void ToneQueue::scheduled() {
  if (output_ == nullptr) return;
  const std::int64_t until = schedule_.change([](ToneSchedule& s) { return lastSoundTick(s); });
  output_->soundScheduled(until);
}

void ToneQueue::enqueue(const ToneEvent& event) {
  // A halt may have left the queue full with nothing taking events: play them, as the next
  // enqueue would, so that this wait ends.
  schedule_.change([tick = nowTick()](ToneSchedule& s) {
    if (pendingAt(s, tick) == ToneQueueCapacity) restartPending(s, tick);
  });
  waitFor(
      [](const ToneSchedule& s, std::int64_t tick) { return s.aborted ? tick : roomAt(s, tick); });
  const bool appended = schedule_.change([&event, tick = nowTick()](ToneSchedule& s) {
    if (s.aborted) return false;
    appendTone(s, event, tick);
    return true;
  });
  if (appended) scheduled();
}

void ToneQueue::waitUntilDrained() {
  schedule_.change([tick = nowTick()](ToneSchedule& s) { restartPending(s, tick); });
  scheduled();
  waitFor([](const ToneSchedule& s, std::int64_t tick) { return drainedAt(s, tick); });
}

void ToneQueue::halt() {
  schedule_.change([tick = nowTick()](ToneSchedule& s) { haltAt(s, tick); });
}

void ToneQueue::shutdown(const std::function<bool()>& heard) {
  for (;;) {
    if (heard && !heard()) {
      abort();
      return;
    }
    const std::int64_t tick = nowTick();
    const std::int64_t end = schedule_.change([tick](ToneSchedule& s) {
      return driverRunning(s, tick) && !s.aborted ? s.stopTick : tick;
    });
    if (end <= tick || end == NoTick) return;
    const std::int64_t until = tickStartNs(end);
    clock_.waitUntil(heard ? std::min(until, clock_.now() + HeardCheckEveryNs) : until);
  }
}

void ToneQueue::abort() {
  schedule_.change([tick = nowTick()](ToneSchedule& s) { abortAt(s, tick); });
}

std::size_t ToneQueue::pendingCount() const { return pendingAt(schedule_.copy(), nowTick()); }

SpeakerDriver ToneQueue::driverState() const { return driverAt(schedule_.copy(), nowTick()); }
