#include "tests/support/speaker_counters.h"

SpeakerCounters countersAt(const ToneSchedule& schedule, std::int64_t tick) {
  SpeakerCounters driver;
  if (!driverRunning(schedule, tick)) return driver;
  driver.running = true;
  const std::uint64_t pending = schedule.next - pendingAt(schedule, tick);
  if (pending == schedule.first) {
    // Started, the first event not yet taken: the one-tick phase of the start.
    driver.remainingTicks = 1;
    return driver;
  }
  const ScheduledTone& playing = schedule.at(pending - 1);
  if (tick < playing.soundEnd()) {
    driver.remainingTicks = static_cast<std::uint32_t>(playing.soundEnd() - tick);
    driver.pendingGap = playing.event.gapTicks;
  } else if (tick < playing.end()) {
    driver.remainingTicks = static_cast<std::uint32_t>(playing.end() - tick);
  } else {
    driver.remainingTicks = 1;  // between the start and the first event taken
  }
  return driver;
}
