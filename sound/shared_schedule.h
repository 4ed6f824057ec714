#pragma once

#include <mutex>

#include "sound/tone_schedule.h"

// The schedule as the two sides of the sound share it: the queue's thread changes it, the audio
// device's callback copies it. Each holds the lock for a copy or one change, never across a
// system call, so neither can keep the other waiting.
class SharedSchedule {
 public:
  template <typename Change>
  auto change(Change&& apply) {
    std::lock_guard<std::mutex> hold(lock_);
    return apply(schedule_);
  }
  ToneSchedule copy() const {
    std::lock_guard<std::mutex> hold(lock_);
    return schedule_;
  }

 private:
  mutable std::mutex lock_;  // guards schedule_
  ToneSchedule schedule_;
};
