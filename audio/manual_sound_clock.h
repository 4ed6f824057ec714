#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_backend.h"

// A sound tick that the test advances by hand, and a speaker that only remembers what it was told.
//
// Time is virtual: it stands still until advance() is called or until the driver waits. A wait of
// the driver (for room in a full queue, waitUntilDrained, shutdown) advances the clock itself,
// one tick at a time, until the wait's condition holds, so that a whole game with music runs
// deterministically on the test's one thread: the music plays only while the quiz waits for it,
// and ticksElapsed() read at any moment (say, when a prompt is printed) tells exactly how much of
// it has played by then.
//
// Tick numbers: the clock starts at 0; the n-th tick ever run or advanced over is tick n, and the
// speaker calls made by its tick handler carry n. Calls made between ticks (by enqueue, halt,
// shutdown) carry the number of the last tick that passed.
class ManualSoundClock final : public SoundBackend {
 public:
  enum class Action : std::uint8_t { SwitchOn, SetPeriod, SwitchOff, StartTick, StopTick };

  // One call of the speaker or the tick as the driver made it.
  struct Call {
    std::uint64_t tick;    // the tick it was made on (see above)
    Action action;         // which operation
    std::uint16_t period;  // for SetPeriod the period set, otherwise 0

    bool operator==(const Call&) const = default;
  };

  // Lets `ticks` sound ticks pass, running the tick handler on each while the tick is started.
  void advance(std::uint64_t ticks);

  std::uint64_t ticksElapsed() const;
  std::vector<Call> calls() const;  // every call so far, oldest first
  void clearCalls();
  bool speakerOn() const;
  bool tickStarted() const;
  std::uint16_t period() const;  // the last period set

  void switchSpeakerOn() override;
  void setPeriod(std::uint16_t period) override;
  void switchSpeakerOff() override;
  void startSoundTick() override;
  void stopSoundTick() override;
  // Runs the next tick itself (there is no other thread to run it), then lets other threads at
  // the lock for a moment. Throws std::logic_error if the tick is stopped, since nothing could
  // then end the wait.
  void awaitChange(std::unique_lock<std::mutex>& held, std::condition_variable& changed) override;

 private:
  void passTick();  // lock held
  void record(Action action, std::uint16_t period = 0);

  std::uint64_t elapsed_ = 0;  // ticks passed since construction
  bool speakerOn_ = false;     // the speaker is switched on
  bool tickStarted_ = false;   // the tick handler runs on every tick
  std::uint16_t period_ = 0;   // the last period set
  std::vector<Call> calls_;    // the record, oldest first
};
