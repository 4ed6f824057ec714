#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The sound tick in real time, made by a thread of its own: tick k of a run falls k * 2048 /
// 1193182 s after the run's origin on the steady clock, the time computed afresh for every tick
// in whole nanoseconds, so that the rate never drifts however long the run. A tick that is late
// (the thread was not scheduled in time) is run as soon as possible, the later ones keeping their
// times. Ticks run in batches of TicksPerWakeup. While stopped the thread sleeps with no
// timeout: no wakeups at all.
//
// A stopped process (Ctrl+Z, SIGSTOP, a debugger) is no reason to hurry: when the thread wakes
// more than StoppedOvershoot later than it asked, the time beyond what it asked for is taken out
// of the run (its origin moves on by that much), so the run goes on from where it stood instead
// of racing through the ticks missed meanwhile. Ticks that are due for any other reason (a run
// resumed from the past) are still made up at once: they are run without sleeping.
//
// `lock` is the driver lock: the thread holds it while it runs ticks and gives it up while it
// sleeps. start(), resume() and stop() must be called with it held.
class RealTimeTicker {
 public:
  using Clock = std::chrono::steady_clock;

  // Ticks run together at one wakeup, the last of them on time: about 13.7 ms,
  // so a wait for the sound ends at most that late, and the thread wakes some
  // 73 times a second instead of 582.
  static constexpr std::uint64_t TicksPerWakeup = 8;
  // A sleep that ends this much later than asked means the process was stopped: no thread of a
  // running program on a loaded machine oversleeps by a tenth of a second.
  static constexpr std::chrono::milliseconds StoppedOvershoot{100};

  RealTimeTicker(std::mutex& lock, std::function<void()> runTick);
  ~RealTimeTicker();
  RealTimeTicker(const RealTimeTicker&) = delete;
  RealTimeTicker& operator=(const RealTimeTicker&) = delete;

  // Begins a run now: its tick 1 comes one tick period from now.
  void start();
  // Goes on with a run that began at `origin` (perhaps on another clock), `nextTick` being the
  // number of the next tick to run.
  void resume(Clock::time_point origin, std::uint64_t nextTick);
  void stop();
  bool running() const { return running_; }

  // How far tick `tick` of a run lies after the run's origin, truncated to whole nanoseconds.
  static std::chrono::nanoseconds tickOffset(std::uint64_t tick);

 private:
  void loop();

  std::mutex& lock_;               // the driver lock
  std::function<void()> runTick_;  // runs one tick; called with lock_ held
  std::condition_variable wake_;   // start, resume and shutdown wake the sleeping thread
  bool running_ = false;           // a run is in progress
  bool quit_ = false;              // the destructor asks the thread to end
  Clock::time_point origin_;       // when the run in progress began
  std::uint64_t nextTick_ = 1;     // the number of the next tick of the run
  std::thread thread_;             // started last, when everything above is in place
};
