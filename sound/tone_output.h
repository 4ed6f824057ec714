#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Where the tone queue's sound goes: the audio device, or nothing. The queue tells it whenever
// sound is scheduled; the output renders the schedule on its own (it reads SharedSchedule) and
// never drives the queue's timing.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Something will sound (or be silent on purpose) until tick `untilTick`; called by the queue's
  // thread after every change that schedules sound. Must not block.
  virtual void soundScheduled(std::int64_t untilTick) = 0;
  // Sound may be asked for soon (the player is typing an answer): an output that takes a while
  // to start gets ready now, so that the next sound loses no start. Must not block.
  virtual void soundExpected() {}
  // Whether the player can hear anything now: a device is open. Without one the end of the run
  // does not wait for music nobody hears.
  virtual bool audible() const = 0;
  // One line for the player once the game is over, saying that sound was off and why; empty
  // when sound worked throughout.
  virtual std::string statusMessage() const = 0;
};

// The output of a run without sound: nothing is ever heard.
class NoToneOutput final : public ToneOutput {
 public:
  explicit NoToneOutput(std::string why = {}) : why_(std::move(why)) {}
  void soundScheduled(std::int64_t) override {}
  bool audible() const override { return false; }
  std::string statusMessage() const override { return why_; }

 private:
  std::string why_;  // why sound is off, for the player; empty for none
};
