#include "audio/stream_timing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/sound_time.h"

namespace {

using Wide = WideInt;

// Whether nothing sounds anywhere from `fromNs` to `toNs`.
bool silentBetween(const ToneSchedule& schedule, std::int64_t fromNs, std::int64_t toNs) {
  std::int64_t tick = tickAt(fromNs);
  const std::int64_t last = tickAt(toNs);
  while (tick <= last) {
    const SoundingPeriod sounding = soundingAt(schedule, tick);
    if (sounding.period > SilencePeriod) return false;
    if (sounding.until == NoTick) return true;
    tick = sounding.until;
  }
  return true;
}

// The loop's time for a callback at `nowNs`: smoothed, or `nowNs` itself when the loop starts
// (again).
double followCallback(StreamTiming& t, std::int64_t nowNs) {
  const auto now = static_cast<double>(nowNs);
  const auto period = static_cast<double>(t.periodNs);
  const double error = now - t.loopNext;
  if (!t.looping || std::abs(error) > static_cast<double>(LoopResetBuffers) * period) {
    t.looping = true;
    t.loopTime = now;
    t.loopPeriod = period;
    t.loopNext = now + period;
    return now;
  }
  const double omega = 2 * std::numbers::pi * LoopBandwidthHz * period / 1e9;
  const double b = std::numbers::sqrt2 * omega;
  const double c = omega * omega;
  t.loopTime = t.loopNext;
  t.loopNext += b * error + t.loopPeriod;
  t.loopPeriod += c * error;
  return t.loopTime;
}

void anchor(StreamTiming& t, std::int64_t gameNs) {
  t.placed = true;
  t.anchorFrame = t.nextFrame;
  t.anchorNs = gameNs;
}

}  // namespace

StreamTiming newStreamTiming(std::uint32_t rateHz, std::size_t framesPerBuffer,
                             std::int64_t openedFromNs, std::int64_t openedAtNs) {
  StreamTiming timing;
  timing.joinFromNs = openedFromNs;
  timing.openedAtNs = openedAtNs;
  timing.rateHz = rateHz;
  timing.periodNs = static_cast<std::int64_t>(Wide{static_cast<std::int64_t>(framesPerBuffer)} *
                                              NanosecondsPerSecond / rateHz);
  return timing;
}

BufferStep bufferStep(bool clockStands, std::uint64_t continues, std::uint64_t continuesSeen) {
  if (clockStands) return BufferStep::Silence;
  return continues != continuesSeen ? BufferStep::Continue : BufferStep::Play;
}

void streamContinued(StreamTiming& timing, std::int64_t pausedNs) {
  timing.looping = false;
  timing.resumeBuffers = ResumeHoldBuffers;
  const std::int64_t playedOn = std::min(pausedNs, timing.leadNs);
  if (!timing.placed || playedOn <= 0) return;
  // The frames from here sound what the stream had reached less what was played on, muted up
  // to where it stood: as much silence, then the music from where it stood.
  const std::int64_t stood = frameTimeNs(timing, timing.nextFrame);
  const std::int64_t from = timing.nextFrame;
  anchor(timing, stood - playedOn);
  timing.silentUntilFrame = firstFrameAtOrAfter(timing, stood);
  if (timing.silentUntilFrame < from) timing.silentUntilFrame = from;
}

std::int64_t frameTimeNs(const StreamTiming& timing, std::int64_t frame) {
  return timing.anchorNs +
         static_cast<std::int64_t>(
             floorDivide(Wide{frame - timing.anchorFrame} * NanosecondsPerSecond, timing.rateHz));
}

std::int64_t firstFrameAtOrAfter(const StreamTiming& timing, std::int64_t gameNs) {
  // The smallest whole f with (f - anchorFrame) * 1e9 / rate >= gameNs - anchorNs.
  const Wide span = Wide{gameNs - timing.anchorNs} * timing.rateHz;
  return timing.anchorFrame + static_cast<std::int64_t>(-floorDivide(-span, NanosecondsPerSecond));
}

// The start, in game time, of the first tone queued after the `seen` first ones, or NoTick.
std::int64_t firstNewToneNs(const ToneSchedule& schedule, std::uint64_t seen) {
  for (std::uint64_t n = std::max(seen, schedule.first); n < schedule.next; ++n) {
    if (schedule.at(n).start != NoTick) return tickStartNs(schedule.at(n).start);
  }
  return NoTick;
}

// The start, in game time, of the first sounding tone that starts at `fromNs` or later, or NoTick.
std::int64_t firstToneFromNs(const ToneSchedule& schedule, std::int64_t fromNs) {
  for (std::uint64_t n = schedule.first; n < schedule.next; ++n) {
    const ScheduledTone& tone = schedule.at(n);
    if (tone.start == NoTick || tone.event.period <= SilencePeriod) continue;
    if (tickStartNs(tone.start) >= fromNs) return tickStartNs(tone.start);
  }
  return NoTick;
}

std::int64_t placeBuffer(StreamTiming& timing, std::int64_t nowNs, std::size_t frames,
                         const ToneSchedule& schedule, bool waveQuiet) {
  const auto target = static_cast<std::int64_t>(followCallback(timing, nowNs));
  const std::uint64_t seen = timing.tonesSeen;
  timing.tonesSeen = schedule.next;
  // A tone queued since the last buffer: the stream starts, or goes on, from its start, so that
  // no tone queued on a stopped driver (which begins on the next tick) loses its start.
  const std::int64_t fresh = firstNewToneNs(schedule, seen);
  const std::int64_t lagLimit = FreshToneLagBuffers * timing.periodNs;
  // A stream that starts, or starts again, for a tone begins StartLeadIn before it: what a
  // server loses while a stream gets going then falls in silence, not in the tone.
  const auto startFor = [&](std::int64_t at) {
    const bool forTheTone =
        fresh != NoTick && fresh >= at - lagLimit && fresh <= at + timing.periodNs;
    return forTheTone ? fresh - StartLeadIn.count() : at;
  };
  if (!timing.placed) {
    // The first tone of the sound the stream was opened for: queued since its device began
    // opening, or with no open to join from, a moment before this callback. Tones from before
    // (an earlier tune the schedule still holds) are no part of it.
    const std::int64_t first = firstToneFromNs(
        schedule, timing.joinFromNs == NoTick ? target - lagLimit : timing.joinFromNs);
    timing.joinedToneNs = first;
    // How late the open was: to its return, where the first callback followed soon after (the
    // server's start of the stream is no part of the open).
    const std::int64_t openedAt =
        timing.openedAtNs == NoTick
            ? target
            : std::clamp(timing.openedAtNs, target - FirstCallbackWithin.count(), target);
    if (first != NoTick && first >= openedAt - LateOpenHold.count() &&
        first <= target + timing.periodNs) {
      anchor(timing, first - StartLeadIn.count());
      // A lag longer than a fresh tone's is held, and taken out in the next silence.
      if (first < target - lagLimit) {
        timing.heldLagNs = std::min<std::int64_t>(0, timing.anchorNs - target);
      }
    } else {
      anchor(timing, target);
    }
    return frameTimeNs(timing, timing.nextFrame);
  }
  const std::int64_t contiguous = frameTimeNs(timing, timing.nextFrame);
  const std::int64_t ahead = contiguous - target;
  if (timing.resumeBuffers == 0) timing.leadNs = ahead;
  const auto length = static_cast<std::int64_t>(Wide{static_cast<std::int64_t>(frames)} *
                                                NanosecondsPerSecond / timing.rateHz);
  if (timing.resumeBuffers > 0) {
    --timing.resumeBuffers;
    // Only a lag the rule below would skip is held: the callbacks' usual jitter is no lag.
    if (ahead - timing.heldLagNs < -BehindBuffers * timing.periodNs) timing.heldLagNs = ahead;
  }
  const auto silentSpan = [&] {
    return waveQuiet && silentBetween(schedule, std::min(contiguous, target),
                                      std::max(contiguous, target) + length);
  };
  if (ahead - timing.heldLagNs < -BehindBuffers * timing.periodNs || ahead > AheadBound.count()) {
    if (ahead < 0) {
      ++timing.fellBehind;
      // The lag held goes with the fall, and the music it held back with it: a cut beyond the
      // stall itself.
      if (timing.heldLagNs < 0 &&
          !silentBetween(schedule, contiguous, contiguous - timing.heldLagNs)) {
        ++timing.heldMusicSkipped;
      }
    }
    timing.heldLagNs = 0;
    anchor(timing, startFor(target));
  } else if (timing.heldLagNs < 0 && timing.resumeBuffers == 0 && silentSpan()) {
    // The lag a continue left is taken out where nobody hears it.
    timing.heldLagNs = 0;
    anchor(timing, target);
  } else if (fresh < contiguous) {
    // It begins in a stretch already rendered (as silence, since tones never overlap).
    anchor(timing, std::max(fresh, target - lagLimit));
  } else if (std::abs(ahead) > SilentSlackBuffers * timing.periodNs && silentSpan()) {
    anchor(timing, target);
  }
  return frameTimeNs(timing, timing.nextFrame);
}
