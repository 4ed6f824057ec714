#include "sound/tone_schedule.h"

#include <algorithm>

namespace {

// The first entry still pending at `tick`: not started, or starting after it.
std::uint64_t firstPending(const ToneSchedule& s, std::int64_t tick) {
  std::uint64_t n = s.next;
  while (n > s.first && (s.at(n - 1).start == NoTick || s.at(n - 1).start > tick)) --n;
  return n;
}

// Gives the unstarted entries from `from` on their start ticks, one after another from `tick`.
void startFrom(ToneSchedule& s, std::uint64_t from, std::int64_t tick) {
  for (std::uint64_t n = from; n < s.next; ++n) {
    ScheduledTone& tone = s.at(n);
    tone.start = tick;
    tone.cut = NoTick;
    tick = tone.end();
  }
  s.stopTick = tick;
}

std::uint64_t firstUnstarted(const ToneSchedule& s) {
  std::uint64_t n = s.next;
  while (n > s.first && s.at(n - 1).start == NoTick) --n;
  return n;
}

}  // namespace

bool driverRunning(const ToneSchedule& schedule, std::int64_t tick) {
  return tick < schedule.stopTick;
}

std::size_t pendingAt(const ToneSchedule& schedule, std::int64_t tick) {
  return static_cast<std::size_t>(schedule.next - firstPending(schedule, tick));
}

SpeakerDriver driverAt(const ToneSchedule& schedule, std::int64_t tick) {
  return SpeakerDriver{driverRunning(schedule, tick)};
}

std::uint64_t appendTone(ToneSchedule& schedule, const ToneEvent& event, std::int64_t tick) {
  ToneEvent played = event;
  played.soundTicks = std::max<std::uint32_t>(played.soundTicks, 1);  // 0 plays as 1
  if (schedule.next - schedule.first == ScheduleEntries) ++schedule.first;
  const std::uint64_t number = schedule.next++;
  schedule.at(number) = ScheduledTone{played, NoTick, NoTick};
  if (driverRunning(schedule, tick)) {
    startFrom(schedule, number, schedule.stopTick);
  } else {
    // Started now: the first tick after this moment takes the head event.
    startFrom(schedule, firstUnstarted(schedule), tick + 1);
  }
  return number;
}

void restartPending(ToneSchedule& schedule, std::int64_t tick) {
  if (driverRunning(schedule, tick) || schedule.aborted) return;
  const std::uint64_t from = firstUnstarted(schedule);
  if (from < schedule.next) startFrom(schedule, from, tick + 1);
}

void haltAt(ToneSchedule& schedule, std::int64_t tick) {
  if (!driverRunning(schedule, tick)) return;
  for (std::uint64_t n = schedule.first; n < schedule.next; ++n) {
    ScheduledTone& tone = schedule.at(n);
    if (tone.start == NoTick) continue;
    if (tone.start > tick) {
      tone.start = NoTick;  // pending again, until the next start
    } else if (tone.end() > tick + 1) {
      tone.cut = std::min(tone.cut, tick + 1);
    }
  }
  schedule.stopTick = tick;
}

void abortAt(ToneSchedule& schedule, std::int64_t tick) {
  haltAt(schedule, tick);
  schedule.next = firstUnstarted(schedule);
  schedule.aborted = true;
}

std::int64_t roomAt(const ToneSchedule& schedule, std::int64_t tick) {
  if (pendingAt(schedule, tick) < ToneQueueCapacity) return tick;
  return schedule.at(firstPending(schedule, tick)).start;  // NoTick when halted
}

std::int64_t drainedAt(const ToneSchedule& schedule, std::int64_t tick) {
  if (!driverRunning(schedule, tick) || schedule.next == schedule.first) return tick;
  const ScheduledTone& last = schedule.at(schedule.next - 1);
  // The last event is the phase in progress once taken; its gap is not waited for, but a gap in
  // progress counts as the phase in progress.
  const std::int64_t drained = std::max(last.start, last.soundEnd() - DrainedTicksLeft);
  return std::max(drained, tick);
}

SoundingPeriod soundingAt(const ToneSchedule& schedule, std::int64_t tick) {
  SoundingPeriod result;
  for (std::uint64_t n = schedule.first; n < schedule.next; ++n) {
    const ScheduledTone& tone = schedule.at(n);
    if (tone.start == NoTick) continue;
    const std::int64_t soundEnd = std::min(tone.soundEnd(), tone.cut);
    if (tone.start <= tick && tick < soundEnd) {
      result.period = tone.event.period <= SilencePeriod ? SilencePeriod : tone.event.period;
      result.until = std::min(result.until, soundEnd);
    } else if (tone.start > tick) {
      result.until = std::min(result.until, tone.start);
    }
  }
  return result;
}

std::int64_t lastSoundTick(const ToneSchedule& schedule) {
  std::int64_t last = schedule.stopTick;
  for (std::uint64_t n = schedule.first; n < schedule.next; ++n) {
    const ScheduledTone& tone = schedule.at(n);
    if (tone.start != NoTick && tone.cut != NoTick) last = std::max(last, tone.cut);
  }
  return last;
}
