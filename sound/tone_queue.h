#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>

#include "sound/sound_backend.h"
#include "sound/tone_event.h"
#include "sound/tone_sink.h"

// The queue holds this many events and never more: a producer that gets ahead waits.
constexpr std::size_t ToneQueueCapacity = 32;

// waitUntilDrained() returns once the phase in progress has at most this many sound ticks left,
// so that a foreground tune can go on with the next one without a pause.
constexpr std::uint32_t DrainedTicksLeft = 10;

// The player's counters, shared with the tick handler.
struct SpeakerDriver {
  bool running = false;              // the sound tick is active and the speaker is switched on
  std::uint32_t remainingTicks = 0;  // sound ticks left in the phase in progress (sound or gap)
  std::uint16_t pendingGap = 0;      // gap still to follow the sounding phase in progress; 0 when
                                     // none is due or the gap phase has begun
};

// The one tone queue of the run and its speaker driver: a fixed first-in, first-out store of
// ToneQueueCapacity events, played one after another on the backend's sound tick while the
// caller goes on. Every sound of the game passes through it, so sounds never overlap.
//
// Threads: one producer (the quiz's thread) calls enqueue, waitUntilDrained, halt and shutdown;
// the backend's tick source runs the tick handler; abort() may come from any thread. Each append
// together with the start of the driver, each halt and each tick run under the backend's driver
// lock. Waits hold nothing the tick needs: they sleep on a condition variable that the tick
// handler notifies only when something a wait looks at has changed (an event taken, the driver
// stopped, the phase in progress down to DrainedTicksLeft).
//
// Halted with events pending: after halt() stopped the driver in the middle of a phase, no tick
// takes events until the next start. So that no wait hangs in that state:
//  - a wait for room (enqueue with a full queue) and a waitUntilDrained() that begin with the
//    driver stopped and events pending start the driver, exactly as the next enqueue would: the
//    pending events play, oldest first, and the wait ends as it would have without the halt;
//  - a waitUntilDrained() that begins with the driver stopped and nothing pending returns at once:
//    the halted phase counts as finished (the next start drops what was left of it anyway);
//  - shutdown() does not start the driver: the events left pending by a halt are never played.
//
// Nothing here allocates: the store is a fixed array in place from construction on.
class ToneQueue final : public ToneSink, private SoundTickHandler {
 public:
  // Connects to `backend`, which must outlive the queue. The queue starts empty, the driver
  // stopped.
  explicit ToneQueue(SoundBackend& backend);
  // Stops the driver if it still runs and disconnects from the backend.
  ~ToneQueue() override;
  ToneQueue(const ToneQueue&) = delete;
  ToneQueue& operator=(const ToneQueue&) = delete;

  // Waits while ToneQueueCapacity events are pending, appends `event` and starts the driver if
  // it is stopped. An event queued on a stopped driver begins on the next sound tick. The caller
  // passes soundTicks of at least 1 (0 plays as 1). After abort() the event is dropped.
  void enqueue(const ToneEvent& event) override;

  // Returns once no event is pending and the phase in progress has at most DrainedTicksLeft sound
  // ticks left; a gap still to follow that phase is not waited for. Returns at once when the
  // driver has stopped by itself (see above for a halted driver) and after abort().
  void waitUntilDrained() override;

  // If the driver runs: switches the speaker off and stops the driver at once, in the middle of a
  // phase if need be. Pending events stay queued; the next enqueue starts the driver again and it
  // plays them first. Otherwise does nothing.
  void halt();

  // The last call of the run: waits until the driver has stopped by itself, everything queued
  // having played to its end, then switches the speaker off and stops the sound tick. Returns at
  // once after abort(), also when abort() comes while it waits.
  void shutdown();

  // For a player who wants out at once while the last sounds play out: silences the speaker and
  // stops the driver at once, drops every pending event, makes a running or later shutdown()
  // return at once and every later enqueue drop its event. Safe from any thread.
  void abort();

  // The number of pending events (the one being played is not pending).
  std::size_t pendingCount() const;
  // A copy of the driver's counters.
  SpeakerDriver driverState() const;

 private:
  void onSoundTick() override;
  void startDriver();
  void stopDriver();
  bool full() const { return pending_ == ToneQueueCapacity; }

  SoundBackend& backend_;                             // the speaker and the tick; owns the lock
  std::array<ToneEvent, ToneQueueCapacity> store_{};  // ring of pending events
  std::size_t head_ = 0;                              // index in store_ of the oldest pending one
  std::size_t pending_ = 0;                           // pending events, 0 to ToneQueueCapacity
  SpeakerDriver driver_;                              // the player's counters
  bool aborted_ = false;                              // abort() was called: play nothing more
  std::condition_variable changed_;                   // notified by the tick when a wait may end
};
