// The silent clock in real time: how long a run of events takes against its nominal length (the
// sum of its ticks times 2048 / 1193182 s), how late the ticks come, and how often its thread
// wakes while the driver is stopped.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/real_time_ticker.h"
#include "audio/silent_sound_clock.h"
#include "sound/tone_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double nominalSeconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) * SoundTickCycles / ReferenceClockHz;
}

// Voluntary context switches of every thread of this process: each one is a wakeup.
long long contextSwitches() {
  long long total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(line.c_str() + 24);
    }
  }
  closedir(tasks);
  return total;
}

// A silent backend that also notes how late each tick came.
class TimedClock final : public SoundBackend {
 public:
  void switchSpeakerOn() override {}
  void setPeriod(std::uint16_t) override {}
  void switchSpeakerOff() override {}
  void startSoundTick() override {
    start_ = Clock::now();
    tick_ = 0;
    ticker_.start();
  }
  void stopSoundTick() override { ticker_.stop(); }
  std::vector<double> lateness;  // microseconds after its due time, per tick

 private:
  void onTick() {
    ++tick_;
    const auto due = start_ + RealTimeTicker::tickOffset(tick_);
    lateness.push_back(std::chrono::duration<double, std::micro>(Clock::now() - due).count());
    runTick();
  }
  Clock::time_point start_;
  std::uint64_t tick_ = 0;
  RealTimeTicker ticker_{driverLock(), [this] { onTick(); }};
};

void runLength(double targetSeconds) {
  SilentSoundClock clock;
  ToneQueue queue(clock);
  constexpr std::uint32_t EventTicks = 100;
  constexpr std::uint16_t GapTicks = 7;
  const auto events =
      static_cast<std::uint64_t>(targetSeconds / nominalSeconds(EventTicks + GapTicks));
  const Clock::time_point begin = Clock::now();
  for (std::uint64_t i = 0; i < events; ++i) queue.enqueue(ToneEvent{1000, EventTicks, GapTicks});
  queue.shutdown();
  const double took = seconds(Clock::now() - begin);
  // The driver stops on the tick on which the last gap ends: tick 1 + the sum of the lengths.
  const double nominal = nominalSeconds(1 + events * (EventTicks + GapTicks));
  std::printf("run of %llu events: nominal %.6f s, took %.6f s, off by %+.3f ms (%+.1f ppm)\n",
              static_cast<unsigned long long>(events), nominal, took, (took - nominal) * 1e3,
              (took - nominal) / nominal * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  const double runSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  runLength(1.0);
  runLength(runSeconds);

  {
    TimedClock clock;
    ToneQueue queue(clock);
    for (int i = 0; i < 10; ++i) queue.enqueue(ToneEvent{1000, 291, 0});  // about 5 s in all
    queue.shutdown();
    std::vector<double> late = clock.lateness;
    std::sort(late.begin(), late.end());
    double sum = 0;
    for (double x : late) sum += x;
    std::printf(
        "tick lateness over %zu ticks: median %.1f us, mean %.1f us, 99th %.1f us, max %.1f us\n",
        late.size(), late[late.size() / 2], sum / static_cast<double>(late.size()),
        late[late.size() * 99 / 100], late.back());
  }

  {
    SilentSoundClock clock;
    ToneQueue queue(clock);
    queue.enqueue(ToneEvent{1000, 10, 0});
    queue.shutdown();
    const long long before = contextSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long after = contextSwitches();
    // The main thread's own sleep accounts for one.
    std::printf("wakeups of all threads during 2 s with the driver stopped: %lld\n",
                after - before);
  }
  return 0;
}
