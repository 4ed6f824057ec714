#pragma once
// Records what a private sound server's null sink plays: parec on the sink's
// monitor, raw 48 kHz mono float, with a small latency so that each read
// arrives soon after the server has mixed it. A thread reads parec's output
// as it comes and notes, for each read, how many samples had arrived and
// when (the monotonic clock), so that a place in the recording can be put
// on the test's clock.

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/e2e/audio_server.h"
#include "tests/e2e/background_process.h"
#include "tests/e2e/server_cycles.h"

namespace e2e {

class ServerRecording {
 public:
  // The latency parec asks of the server: how much it may hold back.
  static constexpr std::chrono::milliseconds DefaultLatency{5};

  // Starts recording and waits, with a bound, for the first samples; throws
  // std::runtime_error when none come.
  explicit ServerRecording(const AudioServer& server,
                           std::chrono::milliseconds latency = DefaultLatency);
  ~ServerRecording();
  ServerRecording(const ServerRecording&) = delete;
  ServerRecording& operator=(const ServerRecording&) = delete;

  // Ends the recording; what was recorded stays.
  void stop();
  // Records on until `tail` more of the sink's time has arrived than has now (what the server
  // still held reaches the sink in that time, however late a loaded machine runs the server or
  // the recorder), for at most `bound`; then stops.
  void stopAfter(std::chrono::milliseconds tail,
                 std::chrono::milliseconds bound = std::chrono::seconds(10));
  // Everything recorded so far.
  std::vector<float> samples() const;
  std::size_t sampleCount() const;
  // When the read that brought sample `index` arrived: the latest moment
  // the server can have mixed it. Clock::time_point{} for a sample not yet
  // recorded.
  Clock::time_point arrivalOf(std::size_t index) const;
  // How many samples had arrived by `when`: about the place the server was
  // mixing then, give or take one read and parec's latency.
  std::size_t samplesArrivedBy(Clock::time_point when) const;
  // The largest number of samples one read brought: how far before its
  // arrival a sample can have been mixed, at most, in samples.
  std::size_t largestRead() const;
  // On PipeWire, once stopped: the cycles the server did not run the recorder in time (see
  // ServerCycles). None elsewhere: a PulseAudio server hands the recorder what it mixed
  // however late the recorder reads.
  RecorderLapses lapses() const;

 private:
  struct Read {
    std::size_t samplesAfter;  // samples recorded once this read was in
    Clock::time_point at;      // when it arrived
  };

  std::unique_ptr<BackgroundProcess> parec_;
  std::unique_ptr<ServerCycles> cycles_;  // PipeWire's only
  mutable std::mutex lock_;
  std::vector<float> samples_;  // guarded by lock_
  std::vector<Read> reads_;     // guarded by lock_
  std::thread reader_;
  int stopPipe_[2] = {-1, -1};  // written to end the reader's wait

  void readUntilEnd();
  // Stops the recording and closes the stop pipe: the end of the object's life.
  void release();
};

}  // namespace e2e
