#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/sampled_sound_backend.h"
#include "audio/tick_timeline.h"

// The one owner of the sound tick's clock when the sound goes to an audio device that may open
// late, start slowly, go quiet for a while or never answer at all. The tick is counted on the
// device's samples while the device carries it (callbacks come), and on real time otherwise, and
// it moves between the two without losing or repeating a tick:
//
//  - Carrying: the device's callbacks run the ticks, on the sample each tick begins on. This is
//    also the state while the device is expected to call back soon: before it has opened (from
//    the title on), while its stream is parked in silence, while it is being opened again.
//  - Waiting: the device was expected and did not call back within LateBound, so the run went
//    on in real time from where the samples left it (the ticks due meanwhile are made up at
//    once). The next callback takes the run over again at the tick real time has reached.
//  - None: there is no device (it could not be opened, did not open within OpenBound, or was
//    lost for good): real time counts every run.
//
// A device is lost, and the player told so after the game, only when it had carried the tick
// steadily for SteadyTime and then gave no callback for StallBound: a slow start is no loss.
// A device judged lost that calls back again is taken back at once; the report still says
// that sound went off. Time during which the whole process was stopped (Ctrl+Z, SIGSTOP, a
// debugger) counts for nothing: the timer sees its own sleep end far later than asked, and
// takes the excess out of every clock it keeps, so the music goes on from where it stood.
//
// Threads: the driver calls the SoundBackend operations with the driver lock held; the device
// calls deviceOpened, deviceFailed and fill, which take the lock; a timer (TickClockTimer, or a
// test by hand) calls nextTimer and onTimer with the lock held. Times come from `now`, so tests
// can drive everything by hand.
class TickClock : public SampledSoundBackend {
 public:
  using Clock = std::chrono::steady_clock;
  using Nanoseconds = std::chrono::nanoseconds;

  // The rate the tick is counted at until a device says its own.
  static constexpr std::uint32_t PreferredSampleRateHz = 48000;
  // A device expected to call back that has not done so for this long no longer carries the
  // tick: several buffer periods of any buffer size a device is asked for, short enough that a
  // game waiting for the sound hardly notices.
  static constexpr std::chrono::milliseconds LateBound{200};
  // Callbacks without a late one for this long make a device steady: past its start.
  static constexpr std::chrono::milliseconds SteadyTime{1000};
  // A steady device silent for this long is lost (for the report; the tick went on long since).
  static constexpr std::chrono::milliseconds StallBound{1000};
  // A device that has not opened this long after the first sound stays unused: a server that
  // answers at all answers in milliseconds, one that starts on demand within a second or two.
  static constexpr std::chrono::seconds OpenBound{3};
  // A timer that wakes this much later than asked means the process was stopped.
  static constexpr std::chrono::milliseconds StoppedOvershoot{100};
  // Real-time ticks run in batches, the last of each on time: about 13.7 ms.
  static constexpr std::int64_t TicksPerWakeup = 8;
  // Whole buffers of silence after the last sound before the stream may idle, so that a device
  // that replays its buffer when it runs dry replays silence.
  static constexpr int QuietBuffersBeforeIdle = 2;

  // `wantStream` is told, with the driver lock held, whether callbacks are needed (the tick
  // runs or a sound is still fading out) or the stream may idle.
  explicit TickClock(std::function<void(bool)> wantStream,
                     std::function<Clock::time_point()> now = &Clock::now);

  void startSoundTick() override;
  void stopSoundTick() override;
  std::string statusMessage() const override;

  // The device. deviceOpened() returns false when the device comes too late to be used (it is
  // to be closed again); a rate other than the one counted so far is taken over.
  bool deviceOpened(std::uint32_t rateHz);
  // No device can be used from now on: `why` is the one line for the player.
  void deviceFailed(const std::string& why);
  // The device's callback: the next `count` mono samples.
  void fill(float* out, std::size_t count);

  // The timer, with the driver lock held: when onTimer is next due (none: not before
  // timerChanged() is notified), and the run of it, `asked` being the time it was asked for.
  std::optional<Clock::time_point> nextTimer() const;
  void onTimer(Clock::time_point asked);
  std::condition_variable& timerChanged() { return timerChanged_; }

  enum class Device : std::uint8_t { Carrying, Waiting, None };
  Device device() const { return device_; }  // driver lock held
  // Whether the tick is running on real time at this moment (driver lock held).
  bool onRealTime() const { return realTime_; }

 private:
  std::int64_t nowNs() const;
  void want(bool stream);
  void runDueRealTicks(std::int64_t now);
  void handBack(std::int64_t now);
  void join(std::int64_t now);
  void excuseStop(std::int64_t now, std::int64_t overslept);
  bool lostBy(std::int64_t now) const;

  std::function<void(bool)> wantStream_;    // tells the device whether callbacks are needed
  std::function<Clock::time_point()> now_;  // the steady clock, or a test's
  std::condition_variable timerChanged_;    // notified when nextTimer() may come earlier
  Device device_ = Device::Carrying;        // who counts the tick, see above
  bool streamWanted_ = false;               // last thing told to wantStream_
  int quietBuffers_ = 0;                    // silent buffers in a row, tick stopped
  // Real time:
  bool realTime_ = false;          // a run is counted on real time
  std::int64_t realOrigin_ = 0;    // ns: wall time of that run's origin
  std::int64_t realNextTick_ = 1;  // its next tick
  // The device's timing:
  StreamAnchor anchor_;             // the last point known on both timelines
  std::int64_t heardAt_ = 0;        // ns: the last callback, or a later start of the
                                    // tick: lateness counts from here
  std::int64_t carryingSince_ = 0;  // ns: the device carries without a late callback
  bool calledBack_ = false;         // the device has called back at least once
  std::int64_t lastCallback_ = 0;   // ns: when it last did
  bool everOpened_ = false;         // a device was opened and taken
  // The report:
  bool started_ = false;           // the tick has been started once
  std::int64_t firstStart_ = 0;    // ns: that first start (the title)
  std::string failure_;            // why no device is used; empty while one may be
  bool quietAfterSteady_ = false;  // Waiting after steady carrying: a loss if long
  std::int64_t quietSince_ = 0;    // ns: the last callback before that
  bool lost_ = false;              // judged lost (or failed after being opened)
  std::int64_t lostAt_ = 0;        // ns: its last callback then
  std::string lostReason_;         // why, for the player
  bool cameBack_ = false;          // it called back again after being judged lost
};
