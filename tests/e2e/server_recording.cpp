#include "tests/e2e/server_recording.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The first samples of a running server come within milliseconds.
constexpr std::chrono::milliseconds FirstSamplesTimeout{10000};
constexpr std::chrono::milliseconds StartPollInterval{5};
// The recorder is the listener's ear, and a machine busy with a build beside must not make it
// drop what the server played: a server holds only so much of a recording stream (PipeWire's
// pulse server a cycle or two), and a recorder it cannot hand that to in time loses it, a hole
// the game never made. So parec runs at a real-time priority where the system allows it (root,
// or an rtprio limit), as the servers' own threads do, and its pipe holds seconds of sound, so
// that the test's reader may fall behind for a while. Where refused, the recording goes on
// without: a quiet machine needs neither.
constexpr int RecorderRealtimePriority = 10;
constexpr int RecorderPipeBytes = 1 << 20;  // 5.4 s of 48 kHz float samples
// The recorder's name as a client of the server, and so its node's in a PipeWire graph.
constexpr const char* RecorderName = "talverin-test-recorder";

}  // namespace

ServerRecording::ServerRecording(const AudioServer& server, std::chrono::milliseconds latency) {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  samples_.reserve(static_cast<std::size_t>(CaptureRateHz) * 120);
  parec_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"parec", "--server=" + server.pulseAddress(),
                               "--device=" + std::string(CaptureSink) + ".monitor", "--raw",
                               "--format=float32le", "--rate=48000", "--channels=1",
                               "--latency-msec=" + std::to_string(latency.count()),
                               "--client-name=" + std::string(RecorderName)},
      server.toolEnvironment(), server.directory() + "/parec.log", true);
  (void)fcntl(parec_->outputFd(), F_SETPIPE_SZ, RecorderPipeBytes);
  sched_param priority{};
  priority.sched_priority = RecorderRealtimePriority;
  (void)sched_setscheduler(parec_->pid(), SCHED_FIFO | SCHED_RESET_ON_FORK, &priority);
  reader_ = std::thread([this] { readUntilEnd(); });
  const auto deadline = Clock::now() + FirstSamplesTimeout;
  while (sampleCount() == 0) {
    if (Clock::now() >= deadline || !parec_->running()) {
      // The destructor does not run for a constructor that throws.
      release();
      throw std::runtime_error("the recording of the sound server brought no samples");
    }
    std::this_thread::sleep_for(StartPollInterval);
  }
  if (server.kind() == SoundServer::PipeWire) {
    try {
      cycles_ = std::make_unique<ServerCycles>(server);
    } catch (...) {
      release();
      throw;
    }
  }
}

ServerRecording::~ServerRecording() { release(); }

void ServerRecording::release() {
  stop();
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

void ServerRecording::stop() {
  if (reader_.joinable()) {
    const char byte = 0;
    ssize_t sent = 0;
    do {
      sent = write(stopPipe_[1], &byte, 1);
    } while (sent < 0 && errno == EINTR);
    // Without the byte the reader still ends: once parec is gone, its output ends too.
    if (sent != 1 && parec_) parec_->stop();
    reader_.join();
  }
  if (parec_) parec_->stop();
  if (cycles_) cycles_->stop();
}

RecorderLapses ServerRecording::lapses() const {
  return cycles_ ? cycles_->lapses(RecorderName) : RecorderLapses{};
}

void ServerRecording::readUntilEnd() {
  std::vector<char> buffer(1 << 16);
  std::size_t carried = 0;  // bytes of an incomplete sample kept at the front
  for (;;) {
    pollfd fds[2] = {{parec_->outputFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const ssize_t n = read(parec_->outputFd(), buffer.data() + carried, buffer.size() - carried);
    const Clock::time_point at = Clock::now();
    if (n <= 0) return;
    const std::size_t bytes = carried + static_cast<std::size_t>(n);
    const std::size_t whole = bytes / sizeof(float);
    {
      std::lock_guard<std::mutex> hold(lock_);
      const std::size_t before = samples_.size();
      samples_.resize(before + whole);
      std::memcpy(samples_.data() + before, buffer.data(), whole * sizeof(float));
      reads_.push_back({samples_.size(), at});
    }
    carried = bytes - whole * sizeof(float);
    std::memmove(buffer.data(), buffer.data() + whole * sizeof(float), carried);
  }
}

void ServerRecording::stopAfter(std::chrono::milliseconds tail, std::chrono::milliseconds bound) {
  const std::size_t wanted =
      sampleCount() +
      static_cast<std::size_t>(CaptureRateHz * static_cast<double>(tail.count()) / 1000.0);
  const Clock::time_point deadline = Clock::now() + bound;
  while (sampleCount() < wanted && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop();
}

std::vector<float> ServerRecording::samples() const {
  std::lock_guard<std::mutex> hold(lock_);
  return samples_;
}

std::size_t ServerRecording::sampleCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return samples_.size();
}

Clock::time_point ServerRecording::arrivalOf(std::size_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = std::upper_bound(reads_.begin(), reads_.end(), index,
                                   [](std::size_t i, const Read& r) { return i < r.samplesAfter; });
  return it == reads_.end() ? Clock::time_point{} : it->at;
}

std::size_t ServerRecording::samplesArrivedBy(Clock::time_point when) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = std::upper_bound(reads_.begin(), reads_.end(), when,
                                   [](Clock::time_point t, const Read& r) { return t < r.at; });
  return it == reads_.begin() ? 0 : std::prev(it)->samplesAfter;
}

std::size_t ServerRecording::largestRead() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::size_t largest = 0;
  std::size_t before = 0;
  for (const Read& r : reads_) {
    largest = std::max(largest, r.samplesAfter - before);
    before = r.samplesAfter;
  }
  return largest;
}

}  // namespace e2e
