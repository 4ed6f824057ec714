// The speaker of the page: a small standalone WebAssembly module that the AudioWorklet runs.
// It renders the tone schedule that the game's queue posts, with the game's own renderer and
// stream placement, so each note lands on the frames it does on the desktop.
//
// The game's clock on the page is the audio context's time, plus the time the context slept
// between sounds: a buffer is placed as if its callback came `delay` before the game time of its
// first frame. That delay is the time the queue's changes have to reach the worklet;
// a tone that comes later than that is rendered from its start all the same (the stream
// placement's rule for a fresh tone).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/square_wave.h"
#include "audio/stream_timing.h"
#include "audio/tone_renderer.h"
#include "sound/sound_time.h"
#include "sound/tone_schedule.h"

#define SPEAKER_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

// The speaker of the page, its one instance.
struct Speaker {
  std::uint32_t rateHz;
  std::uint32_t framesPerBuffer;
  std::int64_t delayNs;
  ToneSchedule schedule{};
  std::optional<ToneRenderer> renderer;
  StreamTiming timing;
  std::vector<float> buffer;
};

std::optional<Speaker> speaker;

}  // namespace

// Prepares the speaker for buffers of `framesPerBuffer` frames at `rateHz`: the wave's tables are
// built now, not in the first buffer, so the context skips no frames once sound begins.
SPEAKER_EXPORT void talverin_speaker_start(std::uint32_t rateHz, std::uint32_t framesPerBuffer,
                                           double delayMs) {
  speaker.emplace(
      Speaker{rateHz, framesPerBuffer, static_cast<std::int64_t>(delayMs * 1e6), {}, {}, {}, {}});
  speaker->renderer.emplace(rateHz);
  speaker->timing = newStreamTiming(rateHz, framesPerBuffer);
  speaker->buffer.assign(framesPerBuffer, 0.0F);
  SquareWave::prepare();
}

// The context slept and runs again: the next buffer starts a new stream, placed afresh as a
// device opened again places its first. The clock ran on while the context slept; had the stream
// gone on from where it stood, a sleep shorter than the stream's behind bound would be kept as a
// lag, and the lag skipped in the middle of the next sound once jitter takes it past the bound.
SPEAKER_EXPORT void talverin_speaker_restart() {
  speaker->timing = newStreamTiming(speaker->rateHz, speaker->framesPerBuffer);
}

// The context skipped `frames` frames (its render came too late for them): the stream moves on
// over them, and its loop starts again from the next buffer's time, so that later notes keep
// their places. Left to the loop, a skip shorter than the stream's behind bound would be kept as
// a lag, and the lag skipped in the middle of a later sound.
SPEAKER_EXPORT void talverin_speaker_skip(std::uint32_t frames) {
  bufferDone(speaker->timing, frames);
  speaker->timing.looping = false;
}

// Where the page writes the schedule (a ToneSchedule, byte for byte), and its size.
SPEAKER_EXPORT void* talverin_speaker_schedule() { return &speaker->schedule; }
SPEAKER_EXPORT std::size_t talverin_speaker_schedule_size() { return sizeof(ToneSchedule); }

// Renders the next buffer, whose first frame the context plays at the game time `gameMs`;
// returns the buffer's samples.
SPEAKER_EXPORT float* talverin_speaker_render(double gameMs, std::uint32_t frames) {
  Speaker& s = *speaker;
  if (frames > s.buffer.size()) s.buffer.resize(frames);
  const auto gameNs = static_cast<std::int64_t>(gameMs * 1e6);
  placeBuffer(s.timing, gameNs - s.delayNs, frames, s.schedule, s.renderer->quiet());
  s.renderer->render(s.schedule, s.timing, s.buffer.data(), frames);
  bufferDone(s.timing, frames);
  return s.buffer.data();
}
