#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "sound/tone_schedule.h"

// Where an audio stream's frames fall on the game's timeline. The device only renders: each
// callback asks for the next frames, and they are placed so that the stream plays the game's
// schedule a constant delay behind the clock, frames following each other exactly (so tones keep
// their lengths to the sample) for as long as the stream keeps pace.
//
// Callback times are noisy (scheduling, bursts while the server fills its buffer) and the device
// runs at its own rate, off the monotonic clock by up to about 0.01 %. A second-order
// delay-locked loop follows the callback times and gives a smooth time for each callback; the
// stream is held against that:
//  - a stream that has fallen behind by more than BehindBuffers buffer periods (it started late,
//    was stalled, a server stopped) is moved on to where the clock is: a hole in the sound, later
//    notes at their times;
//  - one that runs ahead (a device faster than real time) is pulled back only where that is
//    inaudible (a silent stretch, once it is SilentSlackBuffers off), or once it is AheadBound
//    ahead; a stream ahead by a buffer or two (a server that keeps that much queued) keeps
//    that as latency, so the notes of a tune never move against each other;
//  - after the process was stopped and continued (the game clock tells of every such event) the
//    stream goes on from where it stood, the loop starts afresh, and whatever lag the stream's
//    restart brings (a server that takes a while to run again) is held for ResumeHoldBuffers
//    rather than skipped: no note is lost to a stop; the lag is taken out in the next silence;
//    what a server that holds part of the stream ahead played on meanwhile is made up for with
//    as much silence, so the music stops with the game however much the server holds;
//  - a tone queued since the last buffer that begins in a stretch the stream has rendered
//    already (as silence), or just before the stream starts, is rendered from its start in the
//    next buffer, so no tone queued on a stopped driver (which begins on the next tick) loses
//    its start.
// A buffer is placed at its smoothed callback time: what it holds is heard the device's own
// latency later. Rendering ahead of the clock is safe while the driver runs (what it plays up to
// its stop is decided; later tones go behind it), and the rule above covers a tone that comes
// while it is stopped.

// The loop's bandwidth: smooths callback jitter of a few ms while following a drift within
// seconds.
constexpr double LoopBandwidthHz = 1.0;
// A tone queued this many buffer periods or less before the buffer that finds it is rendered
// from its start; one queued longer ago (before a device that opened late) is joined where the
// clock is.
constexpr std::int64_t FreshToneLagBuffers = 2;
// A callback this many buffer periods off the loop's prediction restarts the loop: a server that
// stalled while the process ran. A stop of the process is no guess from such a gap: it comes as
// an event (streamContinued()).
constexpr std::int64_t LoopResetBuffers = 4;
// A stream opened for sound queued while the device was opening (a server slow to take a new
// stream, a headset waking) starts with the first tone queued since the open began, if the open
// returned no later than this after it: the first sound after a silence is heard whole, late by
// the open, and the lag is taken out in the next silence. The 2 s a device may take, and the
// moment a server that answers at 2 s takes to finish the open queued meanwhile.
constexpr std::chrono::nanoseconds LateOpenHold = std::chrono::milliseconds(2500);
// The first callback of a stream opened late may come this long after its open returned (the
// server starts the stream) and still join from the open's start.
constexpr std::chrono::nanoseconds FirstCallbackWithin = std::chrono::milliseconds(500);
// After a continue, a lag of the stream behind the clock is held, not skipped, for this many
// buffers: the time a server takes to run a stream again (five buffers were seen on a loaded
// machine), with room to spare.
constexpr int ResumeHoldBuffers = 12;
// Silence a stream begins with when it starts for a tone: a server that starts a stream late by
// a moment (an underrun on its first buffers) then loses silence, never part of the tone.
constexpr std::chrono::nanoseconds StartLeadIn = std::chrono::milliseconds(10);
// How far behind the clock the stream may fall before it is moved on: beyond what a fresh tone's
// start may put it behind.
constexpr std::int64_t BehindBuffers = FreshToneLagBuffers + 1;
// How far ahead a stream that runs fast may get before it is pulled back even while sounding.
constexpr std::chrono::nanoseconds AheadBound = std::chrono::seconds(1);
// In silence, drift beyond this many buffer periods is taken out: more than any server keeps
// queued (ALSA's pulse plugin keeps several buffers), so that buffering is never mistaken for
// drift and the notes of a tune never move against each other. A stream parks within a second
// of silence and starts afresh, so real drift (0.01 %) never comes near it; a device far off
// the clock (SDL's disk driver, 1.6 % fast) is brought back.
constexpr std::int64_t SilentSlackBuffers = 8;

struct StreamTiming {
  std::uint32_t rateHz = 0;    // frames per second
  std::int64_t periodNs = 0;   // one buffer's nominal length
  std::int64_t nextFrame = 0;  // stream frame of the next buffer's first frame
  // The mapping: stream frame anchorFrame sounds the game's time anchorNs; frames follow at
  // rateHz from there.
  std::int64_t anchorFrame = 0;
  std::int64_t anchorNs = 0;
  bool placed = false;  // the mapping has been set
  // The delay-locked loop, in game nanoseconds.
  bool looping = false;         // the loop has been started
  double loopTime = 0;          // smoothed time of the latest callback
  double loopNext = 0;          // predicted time of the next one
  double loopPeriod = 0;        // smoothed period between callbacks
  std::uint64_t tonesSeen = 0;  // tones of the schedule queued before the latest buffer
  int fellBehind = 0;  // times the stream was moved on to the clock while it ran: underruns
  // Of them, those that skipped music a lag held (a late open's, a continue's), which sounded
  // nowhere: more lost than the stall itself.
  int heldMusicSkipped = 0;
  // After a continue: buffers left in which a lag is held, and the lag held (ns, at most 0).
  int resumeBuffers = 0;
  std::int64_t heldLagNs = 0;
  std::int64_t joinFromNs = NoTick;  // game ns the device began opening at, for the first buffer
  std::int64_t openedAtNs = NoTick;  // game ns its open returned at; NoTick: at the first buffer
  // The first tone the first buffer found queued from joinFromNs on (NoTick: none then): the
  // sound the stream was opened for.
  std::int64_t joinedToneNs = NoTick;
  // How far the stream ran ahead of the clock at the latest buffer: what its server holds.
  std::int64_t leadNs = 0;
  // Frames before this one are rendered silent: what the server played on while the process was
  // stopped is made up for with as much silence, so that the music stops with the game.
  std::int64_t silentUntilFrame = 0;
};

// A stream of `framesPerBuffer`-frame buffers at `rateHz`, nothing placed yet; `openedFromNs`
// is the game time its device began opening at (NoTick: none to join from).
StreamTiming newStreamTiming(std::uint32_t rateHz, std::size_t framesPerBuffer,
                             std::int64_t openedFromNs = NoTick, std::int64_t openedAtNs = NoTick);

// The game time that stream frame `frame` sounds.
std::int64_t frameTimeNs(const StreamTiming& timing, std::int64_t frame);
// The first frame that sounds at game time `gameNs` or later.
std::int64_t firstFrameAtOrAfter(const StreamTiming& timing, std::int64_t gameNs);

// Places the next buffer of `frames` frames for a callback at game time `nowNs` (see above).
// `waveQuiet` says whether the speaker's wave has died away (nothing of an earlier sound still to
// come out). Returns the game time of the buffer's first frame.
std::int64_t placeBuffer(StreamTiming& timing, std::int64_t nowNs, std::size_t frames,
                         const ToneSchedule& schedule, bool waveQuiet);
// The process was stopped and runs again: the next buffer goes on from where the stream stood.
// `pausedNs` is how long the game clock counted the process stopped: a server that holds some
// of the stream ahead played that much of it on meanwhile, at most the lead it held, and the
// stream makes up for it with as much silence before it goes on.
void streamContinued(StreamTiming& timing, std::int64_t pausedNs = 0);
// What a callback does with its buffer.
enum class BufferStep {
  Silence,   // the game's time stands: silence, and the stream stays where it stood
  Continue,  // a continue came since the last buffer: take it up, then play
  Play,      // go on
};
// While the game's time stands (the process is stopping itself, or runs again and its continue
// is not counted yet: under load the audio thread can run first, as the server refills its
// emptied queue in a burst) nothing of the music is rendered. Music rendered then would sound
// before the continue's make-up, whose silence would then fall inside the music and move every
// later note; the lead measured against a standing clock is no lead either. A continue counted
// since the last buffer (`continues` against `continuesSeen`) is taken up once the time runs.
BufferStep bufferStep(bool clockStands, std::uint64_t continues, std::uint64_t continuesSeen);
// The buffer has been rendered: the next one follows it.
inline void bufferDone(StreamTiming& timing, std::size_t frames) {
  timing.nextFrame += static_cast<std::int64_t>(frames);
}
