#include "audio/tick_clock_timer.h"

#include <mutex>

TickClockTimer::TickClockTimer(TickClock& clock) : clock_(clock), thread_([this] { loop(); }) {}

TickClockTimer::~TickClockTimer() {
  {
    std::lock_guard<std::mutex> hold(clock_.driverLock());
    quit_ = true;
  }
  clock_.timerChanged().notify_all();
  thread_.join();
}

void TickClockTimer::loop() {
  std::unique_lock<std::mutex> hold(clock_.driverLock());
  while (!quit_) {
    const auto next = clock_.nextTimer();
    if (!next) {
      clock_.timerChanged().wait(hold);
      continue;
    }
    clock_.timerChanged().wait_until(hold, *next);
    // Woken early, the schedule may have moved: look again.
    if (!quit_ && TickClock::Clock::now() >= *next) clock_.onTimer(*next);
  }
}
