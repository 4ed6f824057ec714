#pragma once

#include <cstdint>

#include "sound/tone_schedule.h"

// The speaker driver's counters at a tick, as a PC's timer-tick handler would hold them: the
// sound ticks left in the phase in progress and the gap still to follow it. The game needs none
// of them (where each tone sounds follows from the schedule); the tests hold the schedule's
// phases against them.
struct SpeakerCounters {
  bool running = false;              // the sound tick is active and the speaker is switched on
  std::uint32_t remainingTicks = 0;  // sound ticks left in the phase in progress (sound or gap)
  std::uint16_t pendingGap = 0;      // gap still to follow the sounding phase in progress; 0 when
                                     // none is due or the gap phase has begun
};

SpeakerCounters countersAt(const ToneSchedule& schedule, std::int64_t tick);
