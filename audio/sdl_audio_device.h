#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/sdl_library.h"
#include "sound/game_clock.h"
#include "sound/shared_schedule.h"
#include "sound/tone_output.h"

// The sound card through SDL's audio subsystem: a mono float stream at 48 kHz (or the device's
// own rate) in buffers of BufferFrames, on which each callback renders the stretch of the
// schedule that StreamTiming places there. The device never drives the game's timing: the queue
// runs on the game clock whether the device plays, opens late, stalls or is gone.
//
// Everything done with SDL is done on one thread of our own, the device thread, started with the
// first sound (so after the title is on the screen). It carries out the device's life
// (device_life.h): loads SDL and opens the device, runs the stream while sound is wanted, parks
// it in between, closes it after IdleCloseAfter of silence or when SDL says it is gone, and
// opens it again for the next sound. Any SDL call may hang (a server that accepts and never
// answers): only the device thread waits then; a device that opens late joins the run where the
// clock is. At exit a device thread stuck in SDL is left behind.
//
// Parked: the device paused and SDL's device lock held by the device thread, so SDL's audio
// thread sleeps on that lock right before its callback, waking nobody, and the next sound starts
// with the very next buffer. That SDL's thread takes the device lock around each callback is not
// documented; it holds in SDL 2.26.5, and drivers that call back from a thread of their own
// block that thread on the lock instead, which is as quiet. The pause stays in any case. Such a
// driver (SDL's PipeWire one) frees the lock in its close before it stops that thread: a parked
// device is let run until it has called back before it is closed.
//
// Lock order: the link's own lock (the device thread's orders), then its target lock (what the
// callback renders from), then the schedule's lock. SDL's callback takes only the last two, and
// runs inside SDL's device lock: so nothing calls SDL with the target lock held (a call that
// takes the device lock would wait for a callback that waits for us). The link's lock is
// released around every SDL call that may block (unlocked()), so that the game's thread, which
// takes it to schedule sound, never waits on SDL; only calls that return at once (hints, the
// log) are made under it.
class SdlAudioDevice final : public ToneOutput {
 public:
  // 2048 frames (42.7 ms at 48 kHz), by measurement on PulseAudio and PipeWire with one busy
  // process per core and while the project compiles: smaller buffers had holes through SDL's own
  // PipeWire driver under that load.
  static constexpr std::uint16_t BufferFrames = 2048;
  // A stream that runs dry (see RunningDryWithin) is opened again with twice the buffer, and its
  // server asked for twice the latency (ServerAhead), up to LargestBufferFrames (341 ms at
  // 48 kHz, the server asked for 1.6 s: room for 50 ms each way and more). Some music is lost
  // each time; the player is told.
  static constexpr std::uint16_t LargestBufferFrames = 16384;
  // The latency asked of a PulseAudio server (its own or PipeWire's) for a stream, through
  // libpulse's own setting, PULSE_LATENCY_MSEC, unless the player has set it. Left to itself SDL
  // asks for one buffer, and a server or a whole machine stalled for longer than the stream holds
  // (a loaded VM stalls for 70 ms and more) runs it dry, which cuts a note or moves every later
  // one. Both servers keep part of what is asked as their device's latency and the rest queued:
  // measured, a stream then runs 80 to 90 ms ahead of the clock on either, SDL writing a buffer
  // at a time. A stream that starts from silence plays its first buffer at once whatever this
  // is, so the buzz after Enter is not held back by it.
  static constexpr std::chrono::milliseconds ServerAhead{200};
  // A parked stream still costs the sound server (PipeWire's pulse server some 1.3 % of a core,
  // and SDL's own PipeWire driver wakes the game): past this much silence the device is closed.
  // Short pauses in the music (the one before the closing tune) stay within it. The key a player
  // types at a question opens it again ahead of the buzz or the reward (soundExpected).
  static constexpr std::chrono::seconds IdleCloseAfter{2};
  // After the last sound is due, the stream runs this long more before it parks: the two
  // buffers a tone's start may put the stream behind the clock, the wave's fade and latency,
  // and two buffers of silence, so that a device that replays its buffer when it runs dry
  // replays silence.
  static constexpr std::chrono::milliseconds ParkAfter{250};
  // While sound is due, the device thread marks the program alive this often (GameClock), so
  // that a stop from outside counts from no earlier than this before it began.
  static constexpr std::chrono::milliseconds MarkAliveEvery{5};
  // A wake later than this past its time is no mark of life (it may follow a stop).
  static constexpr std::chrono::milliseconds MarkLateBound{10};
  // A playing stream that has not called back for this long is taken as gone (see streamGone):
  // longer than a server or a loaded machine stalls and comes back (2 s and more are seen).
  static constexpr std::chrono::seconds SilentStreamGoneAfter{3};
  // How often the device thread asks SDL whether a playing device is still there.
  static constexpr std::chrono::milliseconds StatusCheckEvery{500};
  // How long the end of the run waits for the device thread to close the device.
  static constexpr std::chrono::milliseconds ExitWait{500};
  // A device that called back this recently is taking sound, so closing it will not hang.
  static constexpr std::chrono::milliseconds KeepsUpWithin{250};
  // How often a parked device about to close is looked at for its first callback since it was
  // let run: a small part of a buffer, and only once per close.
  static constexpr std::chrono::milliseconds UnparkPollEvery{2};
  // A failed open is tried again for the next sound scheduled after it, but no sooner than this
  // after it: a server that was down is found once it is back, and one that stays down costs
  // an open a second at most while music plays.
  static constexpr std::chrono::seconds RetryEvery{1};
  // A device that opens for a sound starts from the first tone queued since that sound was
  // wanted, less this: the tone begins on the next sound tick.
  static constexpr std::chrono::milliseconds JoinSlack{2};
  // The music's start unheard this long (the first device opened too late to play the first
  // sound whole) is worth a word after the game.
  static constexpr std::chrono::seconds LateOpenReported{1};
  // Of a sound after a silence, this much unheard (the device opened again too late for it, or
  // never played) is worth a word after the game: more than a stream's lead-in, less than any
  // buzz.
  static constexpr std::chrono::milliseconds LostAfterASilenceReported{100};

  using Loader = std::function<std::optional<SdlAudioApi>(std::string& why)>;

  // Nothing is loaded or opened here: that begins with the first sound. `schedule` and `clock`
  // must outlive this object (the callback stops reaching them when it is destroyed).
  SdlAudioDevice(const SharedSchedule& schedule, GameClock& clock, Loader load = &loadSdlAudio);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void soundScheduled(std::int64_t untilTick) override;
  void soundExpected() override;
  bool audible() const override;
  std::string statusMessage() const override;

  struct Link;  // what the device thread and SDL's callback share with this object

 private:
  std::shared_ptr<Link> link_;  // kept by the device thread too, so it may outlive this object
};
