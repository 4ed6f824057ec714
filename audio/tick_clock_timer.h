#pragma once

#include <thread>

#include "audio/tick_clock.h"

// Runs a TickClock's timer on a thread of its own: its real-time ticks and its watch on a late
// device. The thread sleeps until the clock's next timer, and with no timeout at all while the
// clock needs none (nothing plays, or the device carries a stopped tick).
class TickClockTimer {
 public:
  // `clock` must outlive the timer.
  explicit TickClockTimer(TickClock& clock);
  ~TickClockTimer();
  TickClockTimer(const TickClockTimer&) = delete;
  TickClockTimer& operator=(const TickClockTimer&) = delete;

 private:
  void loop();

  TickClock& clock_;    // whose timer this is
  bool quit_ = false;   // the destructor asks the thread to end (under the driver lock)
  std::thread thread_;  // started last
};
