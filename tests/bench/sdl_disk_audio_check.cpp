// The SDL backend end to end, on SDL's disk driver instead of a sound card: the driver writes the
// stream to a file as it goes, so the file holds every buffer the device was given, in order.
// While the stream is idle SDL's thread is kept out of the callback and writes nothing, so the file
// is the stream's timeline of the runs, without the idle time between them. Prints where and how
// long each queued tone is in the captured stream against where the sample-counted tick puts it,
// the frequency of each, the time from enqueue to the first sample of a tone leaving for the
// device (once, and over a series of idle stretches of different lengths), the CPU and the
// wakeups of every thread of the process while idle and while a tune plays, and what happens
// when the device fails in the middle of a tone.
//
// Note: the disk driver paces itself with whole milliseconds (5 ms per 256-sample buffer of
// 5.33 ms), so its stream runs some 6% faster than real time; sample positions are unaffected.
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

#include "signal_analysis.h"
#include "audio/audio_output.h"
#include "audio/sdl_audio_backend.h"
#include "sound/tone_queue.h"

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

std::uint32_t rateOf(SoundBackend& backend) {
  auto* sampled = dynamic_cast<SampledSoundBackend*>(&backend);
  return sampled != nullptr ? sampled->sampleRateHz() : 0;
}

// Enqueue to the first sample leaving for the device, after idle stretches of these lengths.
constexpr int IdleStretchesMs[] = {20, 50, 100, 250, 500, 1000};
constexpr int RoundsPerStretch = 3;
constexpr double IdleSeconds = 5;  // idle in silence, counted

struct Run {
  std::size_t before = 0;  // samples in the file when the tones were queued
  std::uint32_t rate = 0;
  Clock::duration latency{}, length{};
  ThreadCounts idle, tune;
  double tuneWall = 0;
  std::map<int, std::vector<double>> latencyMs;  // by idle stretch
};

// Between two looks at the queue, which take the driver lock: a loop taking it back to back would
// keep the callback from it and delay what it measures.
void pollPause() { std::this_thread::sleep_for(20us); }

// Enqueues `event` on the stopped driver of `queue` and waits until the first tick has taken it.
// The tick that takes it runs in the callback that renders its first samples, under the driver
// lock for the whole buffer; the queue answers under that lock too, so once it tells that the
// event is gone, that buffer is rendered and goes to the device.
Clock::duration enqueueToDevice(ToneQueue& queue, const ToneEvent& event) {
  const Clock::time_point queued = Clock::now();
  queue.enqueue(event);
  while (queue.pendingCount() != 0 && Clock::now() - queued < 2s) pollPause();
  return Clock::now() - queued;
}

// Plays the tones, then a while of silence, then a tune, then single tones after idle stretches.
Run play(SoundBackend& backend) {
  Run run;
  run.rate = rateOf(backend);
  const std::string path = std::getenv("SDL_DISKAUDIOFILE");
  ToneQueue queue(backend);
  std::this_thread::sleep_for(200ms);  // idle from the start
  run.before = fileSamples(path);
  const Clock::time_point queued = Clock::now();
  queue.enqueue(ToneEvent{2000, 200, 0});   // A, then B at once
  queue.enqueue(ToneEvent{1000, 100, 20});  // B with a gap
  queue.enqueue(ToneEvent{36, 30, 0});      // a rest
  queue.enqueue(ToneEvent{1500, 50, 0});    // D
  // The first event is taken on tick 1, in the very callback that renders the first samples of
  // its sound: the moment it leaves the queue is when that buffer goes to the device.
  while (queue.pendingCount() == 4 && Clock::now() - queued < 2s) pollPause();
  run.latency = Clock::now() - queued;
  queue.shutdown();
  run.length = Clock::now() - queued;
  std::this_thread::sleep_for(100ms);  // the stream goes idle a few buffers after the stop
  const ThreadCounts idleStart = threadCounts();
  std::this_thread::sleep_for(std::chrono::duration<double>(IdleSeconds));
  run.idle = threadCounts() - idleStart;

  // A tune of about 6 s: 48 notes of 64 ticks, each followed by a gap of 9.
  const ThreadCounts tuneStart = threadCounts();
  const Clock::time_point tuneBegin = Clock::now();
  for (int i = 0; i < 48; ++i) {
    queue.enqueue(ToneEvent{static_cast<std::uint16_t>(1129 + 100 * (i % 8)), 64, 9});
  }
  queue.shutdown();
  run.tune = threadCounts() - tuneStart;
  run.tuneWall = seconds(Clock::now() - tuneBegin);

  for (int round = 0; round < RoundsPerStretch; ++round) {
    for (const int ms : IdleStretchesMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      run.latencyMs[ms].push_back(seconds(enqueueToDevice(queue, ToneEvent{1000, 6, 0})) * 1e3);
      queue.shutdown();
    }
  }
  std::this_thread::sleep_for(50ms);
  return run;
}

void printLatencies(const std::map<int, std::vector<double>>& byStretch) {
  std::vector<double> all;
  std::printf("enqueue to the first sample leaving for the device, after an idle stretch:\n");
  for (const auto& [ms, values] : byStretch) {
    std::printf("  after %4d ms idle:", ms);
    for (const double v : values) std::printf(" %.2f", v);
    std::printf(" ms\n");
    all.insert(all.end(), values.begin(), values.end());
  }
  std::sort(all.begin(), all.end());
  std::printf("  all %zu: min %.2f ms, median %.2f ms, max %.2f ms\n", all.size(), all.front(),
              all[all.size() / 2], all.back());
}

int capture(const std::string& path) {
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  Run run;
  {
    auto backend = openAudioBackend();
    if (rateOf(*backend) == 0) {
      std::printf("no SDL device: %s\n", backend->statusMessage().c_str());
      return 1;
    }
    run = play(*backend);
  }
  const std::size_t before = run.before;
  const std::uint32_t rate = run.rate;

  const std::vector<float> s = readFloats(path);
  std::size_t first = before;
  while (first < s.size() && s[first] == 0.0F) ++first;
  const auto tickSample = [rate](std::uint64_t k) { return k * 2048 * rate / 1193182; };
  const std::size_t latency = SquareWave::LatencySamples;
  // The first sound sample follows the run's tick 1 by the latency and one sample of fade.
  const std::size_t origin = first - 1 - latency - tickSample(1);
  const auto heardAt = [&](std::uint64_t k) { return origin + tickSample(k) + latency; };
  const std::size_t fade = SquareWave(rate).fadeSamples();
  std::printf("stream: %u Hz, %zu samples captured\n", rate, s.size());
  std::printf("enqueue to the buffer with the first sound leaving for the device: %.2f ms\n",
              seconds(run.latency) * 1e3);
  // Where in that buffer: the run begins with it, and its tick 1 sounds after the wave's latency.
  std::printf("  its first sound sample lies %.2f ms of audio into that buffer\n",
              static_cast<double>(tickSample(1) + latency + 1) * 1e3 / rate);

  struct Tone {
    const char* name;
    std::uint16_t period;
    std::uint64_t from, to;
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
  // Within a few fades only: the next run follows the quiet buffers closely in the file.
  std::printf("stop: the last sound sample at %+lld samples from the stop tick's fade out\n",
              static_cast<long long>(lastSound(heardAt(401), heardAt(401) + 4 * fade)) -
                  static_cast<long long>(heardAt(401) + fade - 1));
  const double nominal = (1 + 200 + 100 + 20 + 30 + 50) * 2048.0 / 1193182;
  std::printf("enqueue to shutdown returning: %.1f ms, nominal %.1f ms\n",
              seconds(run.length) * 1e3, nominal * 1e3);
  printLatencies(run.latencyMs);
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
  auto backend = openAudioBackend();
  ToneQueue queue(*backend);
  const Clock::time_point begin = Clock::now();
  queue.enqueue(ToneEvent{1000, 1165, 0});  // 2 s
  queue.enqueue(ToneEvent{1200, 291, 0});   // 0.5 s
  queue.shutdown();
  const double took = seconds(Clock::now() - begin);
  const double nominal = (1 + 1165 + 291) * 2048.0 / 1193182;
  std::printf("device lost after 0.6 s of a 2.5 s run: shutdown after %.3f s, nominal %.3f s\n",
              took, nominal);
  std::printf("status: \"%s\"\n", backend->statusMessage().c_str());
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
