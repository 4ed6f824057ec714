// The SDL device end to end, on SDL's disk driver instead of a sound card: the driver writes the
// stream to a file as it goes, so the file holds every buffer the device was given, in order.
// While the stream is parked SDL's thread is kept out of the callback and writes nothing, so the
// file is the stream's timeline of the runs, without the idle time between them. Prints where and
// how long each queued tone is in the captured stream against where its ticks put it, the
// frequency of each, the CPU and the wakeups of every thread of the process while idle and while
// a tune plays, and what happens when the device fails in the middle of a tone.
//
// Note: the disk driver paces itself with whole milliseconds (42 ms per 2048-frame buffer of
// 42.67 ms), so its stream runs some 1.6 % faster than real time. Within a stretch of sound the
// frames follow each other exactly; in silence the stream is brought back onto the clock.
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio/sdl_audio_device.h"
#include "audio/square_wave.h"
#include "signal_analysis.h"
#include "sound/game_clock.h"
#include "sound/sound_time.h"
#include "sound/tone_queue.h"
#include "tests/support/sleeping_sound_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<float> readFloats(const std::string& path, std::size_t fromSample = 0) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(fromSample * sizeof(float)));
  std::vector<float> out;
  float x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) out.push_back(x);
  return out;
}

std::size_t fileSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) / sizeof(float) : 0;
}

// What the scheduler counts for each thread of the process, by name and id: CPU time, and the
// times the thread went to sleep (each one ends in a wakeup) or was put off the CPU.
struct ThreadCount {
  double cpuNs = 0;
  double sleeps = 0;     // voluntary context switches
  double preempted = 0;  // involuntary context switches
};

struct ThreadCounts {
  std::map<std::string, ThreadCount> byName;
  ThreadCounts operator-(const ThreadCounts& earlier) const {
    ThreadCounts d;
    for (const auto& [name, now] : byName) {
      const auto it = earlier.byName.find(name);
      const ThreadCount before = it == earlier.byName.end() ? ThreadCount{} : it->second;
      d.byName[name] = {now.cpuNs - before.cpuNs, now.sleeps - before.sleeps,
                        now.preempted - before.preempted};
    }
    return d;
  }
};

ThreadCounts threadCounts() {
  ThreadCounts t;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return t;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(dir + "/comm"), name);
    ThreadCount& c = t.byName[name + " " + entry->d_name];
    std::ifstream(dir + "/schedstat") >> c.cpuNs;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
      const auto value = [&line] { return std::atof(line.c_str() + line.find(':') + 1); };
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.sleeps = value();
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) c.preempted = value();
    }
  }
  closedir(tasks);
  return t;
}

void printCounts(const char* when, const ThreadCounts& t, double wallSeconds) {
  ThreadCount total;
  for (const auto& [name, c] : t.byName) {
    total.cpuNs += c.cpuNs;
    total.sleeps += c.sleeps;
    total.preempted += c.preempted;
  }
  const auto line = [wallSeconds](const ThreadCount& c) {
    std::printf("%.3f%% of one core, %.1f wakeups/s, %.1f preemptions/s",
                c.cpuNs / 1e9 / wallSeconds * 100, c.sleeps / wallSeconds,
                c.preempted / wallSeconds);
  };
  std::printf("process %s, %.1f s: ", when, wallSeconds);
  line(total);
  std::printf("\n");
  for (const auto& [name, c] : t.byName) {
    std::printf("  thread %-22s ", name.c_str());
    line(c);
    std::printf("\n");
  }
}

// Idle in silence, counted: the stream parked.
constexpr double IdleSeconds = 5;

struct Run {
  std::size_t before = 0;  // samples in the file when the tones were queued
  Clock::duration length{};
  ThreadCounts idle, tune;
  double tuneWall = 0;
  std::string status;
};

// Plays the tones, then a while of silence, then a tune.
Run play() {
  Run run;
  const std::string path = std::getenv("SDL_DISKAUDIOFILE");
  GameClock clock;
  SleepingSoundClock sleeping(clock);
  ToneQueue queue(sleeping);
  SdlAudioDevice device(queue.schedule(), clock);
  queue.connect(&device);
  // The device opens with the first sound: open it with a tone, then let it park.
  queue.enqueue(ToneEvent{36, 30, 0});
  queue.shutdown();
  std::this_thread::sleep_for(500ms);
  run.before = fileSamples(path);
  const Clock::time_point queued = Clock::now();
  queue.enqueue(ToneEvent{2000, 200, 0});   // A, then B at once
  queue.enqueue(ToneEvent{1000, 100, 20});  // B with a gap
  queue.enqueue(ToneEvent{36, 30, 0});      // a rest
  queue.enqueue(ToneEvent{1500, 50, 0});    // D
  queue.shutdown();
  run.length = Clock::now() - queued;
  std::this_thread::sleep_for(500ms);  // the stream parks a little after the stop

  // A tune of about 6 s: 48 notes of 64 ticks, each followed by a gap of 9.
  const ThreadCounts tuneStart = threadCounts();
  const Clock::time_point tuneBegin = Clock::now();
  for (int i = 0; i < 48; ++i) {
    queue.enqueue(ToneEvent{static_cast<std::uint16_t>(1129 + 100 * (i % 8)), 64, 9});
  }
  queue.shutdown();
  run.tune = threadCounts() - tuneStart;
  run.tuneWall = seconds(Clock::now() - tuneBegin);
  std::this_thread::sleep_for(500ms);
  const ThreadCounts idleStart = threadCounts();
  std::this_thread::sleep_for(std::chrono::duration<double>(IdleSeconds));
  run.idle = threadCounts() - idleStart;
  run.status = device.statusMessage();
  return run;
}

int capture(const std::string& path) {
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  const Run run = play();
  if (!run.status.empty()) {
    std::printf("no SDL device: %s\n", run.status.c_str());
    return 1;
  }
  constexpr std::uint32_t rate = 48000;
  const std::vector<float> s = readFloats(path);
  std::size_t first = run.before;
  while (first < s.size() && s[first] == 0.0F) ++first;
  // Frames from tick 1 to tick k, as a stream that keeps pace places them.
  const auto tickSample = [](std::int64_t k) {
    return static_cast<std::size_t>((tickStartNs(k) - tickStartNs(1)) * std::int64_t{rate} /
                                    1'000'000'000);
  };
  const std::size_t latency = SquareWave::LatencySamples;
  // The first sound sample follows tick 1 by the wave's latency and one sample of fade.
  const std::size_t origin = first - 1 - latency;
  const auto heardAt = [&](std::int64_t k) { return origin + tickSample(k) + latency; };
  const std::size_t fade = std::max<std::size_t>(
      1, std::uint64_t{rate} * SquareWave::FadeMicroseconds / 1'000'000);  // as the wave fades
  std::printf("stream: %u Hz, %zu samples captured\n", rate, s.size());

  struct Tone {
    const char* name;
    std::uint16_t period;
    std::int64_t from, to;
  };
  const Tone tones[] = {{"A", 2000, 1, 201}, {"B", 1000, 201, 301}, {"D", 1500, 351, 401}};
  for (const Tone& t : tones) {
    const std::vector<double> c = signChanges(s, heardAt(t.from), heardAt(t.to));
    const double hz = frequencyFromSignChanges(c, rate);
    const double want = 1193182.0 / t.period;
    std::printf("%s: %.4f Hz, expected %.4f Hz (%+.5f%%), %zu half cycles\n", t.name, hz, want,
                (hz - want) / want * 100, c.size() - 1);
  }
  {
    const std::vector<double> a = signChanges(s, heardAt(1), heardAt(201));
    const std::vector<double> b = signChanges(s, heardAt(201), heardAt(301));
    const double halfA = 2000.0 * rate / (2 * 1193182.0);
    const double halfB = 1000.0 * rate / (2 * 1193182.0);
    const double boundary = static_cast<double>(heardAt(201));
    const double expected = boundary + (1 - (boundary - a.back()) / halfA) * halfB;
    std::printf("A to B: first sign change of B %.3f samples from where the phase carries it\n",
                b.front() - expected);
  }
  const auto lastSound = [&](std::size_t from, std::size_t to) {
    std::size_t last = from;
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
      if (s[i] != 0.0F) last = i;
    }
    return last;
  };
  const auto firstSound = [&](std::size_t from) {
    while (from < s.size() && s[from] == 0.0F) ++from;
    return from;
  };
  std::printf("B's gap: fade out ends at %+lld samples from its tick's place\n",
              static_cast<long long>(lastSound(heardAt(301), heardAt(351))) -
                  static_cast<long long>(heardAt(301) + fade - 1));
  std::printf(
      "D after the rest: begins at %+lld samples from its tick's place\n",
      static_cast<long long>(firstSound(heardAt(321))) - static_cast<long long>(heardAt(351) + 1));
  const double nominal = (1 + 200 + 100 + 20 + 30 + 50) * 2048.0 / 1193182;
  std::printf("enqueue to shutdown returning: %.1f ms, nominal %.1f ms\n",
              seconds(run.length) * 1e3, nominal * 1e3);
  printCounts("idle in silence", run.idle, IdleSeconds);
  printCounts("while a tune plays", run.tune, run.tuneWall);
  return 0;
}

int deviceLoss(const std::string& path) {
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  // The file may take 0.6 s of stream; the write after that fails and SDL counts the device as
  // lost. The signal that the limit raises is ignored, so that the write just fails.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = static_cast<rlim_t>(48000 * 0.6) * sizeof(float);
  setrlimit(RLIMIT_FSIZE, &limit);
  {
    GameClock clock;
    SleepingSoundClock sleeping(clock);
    ToneQueue queue(sleeping);
    SdlAudioDevice device(queue.schedule(), clock);
    queue.connect(&device);
    const Clock::time_point begin = Clock::now();
    queue.enqueue(ToneEvent{1000, 1165, 0});  // 2 s
    queue.enqueue(ToneEvent{1200, 291, 0});   // 0.5 s
    queue.shutdown();
    const double took = seconds(Clock::now() - begin);
    const double nominal = (1 + 1165 + 291) * 2048.0 / 1193182;
    std::printf("device lost after 0.6 s of a 2.5 s run: shutdown after %.3f s, nominal %.3f s\n",
                took, nominal);
    std::printf("status: \"%s\"\n", device.statusMessage().c_str());
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  return 0;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/talverin-audio-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) return 1;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  const int status = capture(std::string(dir) + "/capture.raw");
  deviceLoss(std::string(dir) + "/lost.raw");
  std::printf("files in %s\n", dir);
  return status;
}
