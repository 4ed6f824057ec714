#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "sound/tone_event.h"

// The queue holds this many pending events and never more: a producer that gets ahead waits.
constexpr std::size_t ToneQueueCapacity = 32;

// waitUntilDrained() returns once the phase in progress has at most this many sound ticks left,
// so that a foreground tune can go on with the next one without a pause.
constexpr std::int64_t DrainedTicksLeft = 10;

// Entries kept: the pending ones, the one playing, and enough finished ones for a sound device
// that renders a little behind the clock to still find what sounded there.
constexpr std::size_t ScheduleEntries = 2 * ToneQueueCapacity;

// No tick: a start not yet known, a tone never cut.
constexpr std::int64_t NoTick = std::numeric_limits<std::int64_t>::max();

// One event as the speaker driver plays it, on the sound tick's timeline.
struct ScheduledTone {
  ToneEvent event;
  std::int64_t start = NoTick;  // the tick its sounding phase begins on; NoTick while pending
                                // after a halt, until the next start of the driver
  std::int64_t cut = NoTick;    // the tick from which a halt silenced it, or NoTick

  std::int64_t soundEnd() const { return start + event.soundTicks; }
  std::int64_t end() const { return soundEnd() + event.gapTicks; }
};

// The tone queue and its speaker driver as a timeline: every event appended, with the tick it
// begins on. The driver's state at any moment follows from it and the tick that moment lies in,
// so the rules below are plain functions of (schedule, tick) and no tick handler runs anywhere.
// Events are numbered in the order they were appended; the ring keeps the last ScheduleEntries.
struct ToneSchedule {
  std::array<ScheduledTone, ScheduleEntries> ring{};
  std::uint64_t first = 0;    // number of the oldest entry kept
  std::uint64_t next = 0;     // number the next appended event gets
  std::int64_t stopTick = 0;  // the driver runs on every tick before this one and stops on it
  bool aborted = false;       // nothing more is played or queued

  ScheduledTone& at(std::uint64_t number) { return ring[number % ScheduleEntries]; }
  const ScheduledTone& at(std::uint64_t number) const { return ring[number % ScheduleEntries]; }
};

// The driver at tick `tick`: whether it runs.
struct SpeakerDriver {
  bool running = false;  // the sound tick is active and the speaker is switched on
};

// Whether the driver runs during tick `tick`.
bool driverRunning(const ToneSchedule& schedule, std::int64_t tick);
// Events appended and not yet taken by the driver at tick `tick`.
std::size_t pendingAt(const ToneSchedule& schedule, std::int64_t tick);
SpeakerDriver driverAt(const ToneSchedule& schedule, std::int64_t tick);

// Appends `event` during tick `tick` (the caller has made sure there is room) and starts the
// driver if it is stopped: then the events a halt left pending begin on the next tick, oldest
// first, and this one after them. Returns the event's number.
std::uint64_t appendTone(ToneSchedule& schedule, const ToneEvent& event, std::int64_t tick);
// Starts a stopped driver on the events a halt left pending, as the next append would.
void restartPending(ToneSchedule& schedule, std::int64_t tick);
// Stops the driver at once: the tone in progress falls silent from the next tick, pending events
// stay pending with no start.
void haltAt(ToneSchedule& schedule, std::int64_t tick);
// Stops the driver and drops every pending event; nothing is appended any more.
void abortAt(ToneSchedule& schedule, std::int64_t tick);

// The tick on which a wait for room ends: the head pending event is taken. NoTick when nothing
// will take it (a halt left it pending); `tick` itself when there is room already.
std::int64_t roomAt(const ToneSchedule& schedule, std::int64_t tick);
// The tick from which no event is pending and the phase in progress has at most
// DrainedTicksLeft ticks left; `tick` itself when that holds already or the driver is stopped.
std::int64_t drainedAt(const ToneSchedule& schedule, std::int64_t tick);

// The period sounding during tick `tick` (SilencePeriod for silence), and the first tick after
// it on which that may change (NoTick when never).
struct SoundingPeriod {
  std::uint16_t period = SilencePeriod;
  std::int64_t until = NoTick;
};
SoundingPeriod soundingAt(const ToneSchedule& schedule, std::int64_t tick);
// The last tick on which anything audible or silent-but-scheduled is still to come: the driver's
// stop tick, or the cut of the last tone.
std::int64_t lastSoundTick(const ToneSchedule& schedule);
