#include "audio/real_time_ticker.h"

#include <utility>

#include "sound/tone_event.h"

namespace {
constexpr std::uint64_t NanosecondsPerSecond = 1000000000;
}

RealTimeTicker::RealTimeTicker(std::mutex& lock, std::function<void()> runTick)
    : lock_(lock), runTick_(std::move(runTick)), thread_([this] { loop(); }) {}

RealTimeTicker::~RealTimeTicker() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RealTimeTicker::start() { resume(Clock::now(), 1); }

void RealTimeTicker::resume(Clock::time_point origin, std::uint64_t nextTick) {
  origin_ = origin;
  nextTick_ = nextTick;
  running_ = true;
  wake_.notify_all();
}

void RealTimeTicker::stop() { running_ = false; }

std::chrono::nanoseconds RealTimeTicker::tickOffset(std::uint64_t tick) {
  // Split into whole seconds and the rest so that nothing overflows for any practical run.
  const std::uint64_t cycles = tick * SoundTickCycles;
  const std::uint64_t seconds = cycles / ReferenceClockHz;
  const std::uint64_t rest = cycles % ReferenceClockHz;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(
      seconds * NanosecondsPerSecond + rest * NanosecondsPerSecond / ReferenceClockHz));
}

void RealTimeTicker::loop() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!quit_) {
    if (!running_) {
      wake_.wait(hold);
      continue;
    }
    if (Clock::now() < origin_ + tickOffset(nextTick_)) {
      // Nothing is due: sleep until a whole batch is. With nothing to hear,
      // running a few ticks a little late costs nothing, while a wakeup for
      // each of 582 ticks a second would cost about 1% of a core.
      const Clock::time_point asked = origin_ + tickOffset(nextTick_ + TicksPerWakeup - 1);
      wake_.wait_until(hold, asked);
      const Clock::duration overslept = Clock::now() - asked;
      if (running_ && overslept > StoppedOvershoot) origin_ += overslept;
      continue;
    }
    // Counted before the handler runs: it may stop the run, and a start must not be undone.
    ++nextTick_;
    runTick_();
  }
}
