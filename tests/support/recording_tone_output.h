#pragma once

#include <cstdint>
#include <vector>

#include "sound/shared_schedule.h"
#include "sound/tone_output.h"

// An output that hears nothing and keeps every tone the queue schedules, in order, for tests
// that follow a whole game's music (more than the schedule itself keeps).
class RecordingToneOutput final : public ToneOutput {
 public:
  explicit RecordingToneOutput(const SharedSchedule& schedule) : schedule_(schedule) {}
  void soundScheduled(std::int64_t) override {
    const ToneSchedule now = schedule_.copy();
    for (std::uint64_t n = std::max(seen_, now.first); n < now.next; ++n) {
      tones.push_back(now.at(n));
    }
    seen_ = std::max(seen_, now.next);
  }
  bool audible() const override { return false; }
  std::string statusMessage() const override { return {}; }

  std::vector<ScheduledTone> tones;  // every tone scheduled, in the order queued

 private:
  const SharedSchedule& schedule_;
  std::uint64_t seen_ = 0;  // tones numbered below this are recorded
};
