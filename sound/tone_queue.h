#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sound/shared_schedule.h"
#include "sound/sound_clock.h"
#include "sound/tone_event.h"
#include "sound/tone_output.h"
#include "sound/tone_schedule.h"
#include "sound/tone_sink.h"

// The one tone queue of the run and its speaker driver: a first-in, first-out store of
// ToneQueueCapacity events, played one after another on the sound tick while the caller goes on.
// Every sound of the game passes through it, so sounds never overlap.
//
// The driver is no thread: the tick is the game clock's (tickAt(clock.now())), and where each
// event sounds follows from the schedule (tone_schedule.h), so each operation reads the tick it
// is called in and the waits sleep on the clock until the tick on which they end. The output (an
// audio device, or nothing) only renders the schedule; whatever it does, the queue's timing is
// the same.
//
// Halted with events pending (a zero-length soundTone while something plays): no event is taken
// until the next start. So that no wait hangs in that state, a wait for room and a
// waitUntilDrained() that begin then start the driver, exactly as the next enqueue would; a
// waitUntilDrained() with nothing pending returns at once (the halted phase counts as finished);
// shutdown() does not start the driver, so the events left pending are never played.
//
// Threads: the quiz's thread makes every call. The output's callback copies the schedule under
// its lock; nothing here holds that lock while waiting.
class ToneQueue final : public ToneSink {
 public:
  // `clock` must outlive the queue. The queue starts empty, the driver stopped.
  explicit ToneQueue(SoundClock& clock);
  ToneQueue(const ToneQueue&) = delete;
  ToneQueue& operator=(const ToneQueue&) = delete;

  // Sends every change of the schedule to `output` from now on (nullptr: to nobody).
  void connect(ToneOutput* output) { output_ = output; }
  // What the output renders.
  SharedSchedule& schedule() { return schedule_; }

  // Waits while ToneQueueCapacity events are pending, appends `event` and starts the driver if it
  // is stopped: an event queued on a stopped driver begins on the next sound tick. After abort()
  // the event is dropped.
  void enqueue(const ToneEvent& event) override;

  // Returns once no event is pending and the phase in progress has at most DrainedTicksLeft sound
  // ticks left; a gap still to follow that phase is not waited for.
  void waitUntilDrained() override;

  // If the driver runs: silences the speaker and stops the driver at once. Pending events stay
  // queued; the next enqueue starts the driver again and it plays them first.
  void halt();

  // The last call of the run: waits until the driver has stopped by itself, everything queued
  // having played to its end. Returns at once after abort(), also when abort() comes while it
  // waits (from the clock's event loop). With `heard` given, it is asked at least every
  // HeardCheckEvery of the wait, and the music is aborted once it says nobody hears it any more
  // (the device failed to open, or was lost): the run does not wait for music nobody hears.
  void shutdown(const std::function<bool()>& heard = {});

  // How soon the end of the run notices that nobody hears its music any more.
  static constexpr std::int64_t HeardCheckEveryNs = 100'000'000;

  // For a player who wants out at once, and for a run where nobody can hear the music: silences
  // the speaker, drops every pending event, ends a running shutdown() and drops every later
  // enqueue's event.
  void abort();

  // The number of pending events (the one being played is not pending), and the driver's
  // counters, at this moment.
  std::size_t pendingCount() const;
  SpeakerDriver driverState() const;
  // Whether anything is queued or playing.
  bool busy() const { return driverState().running || pendingCount() > 0; }

 private:
  std::int64_t nowTick() const;
  // Sleeps until `endTick(schedule, tick)` has come; the rule is read afresh after every wake.
  template <typename EndTick>
  void waitFor(EndTick endTick);
  void scheduled();

  SoundClock& clock_;             // the game's clock
  SharedSchedule schedule_;       // the events and their ticks
  ToneOutput* output_ = nullptr;  // told of every sound scheduled
};
