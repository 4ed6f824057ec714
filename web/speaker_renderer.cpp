// The speaker of the page: a small standalone WebAssembly module that the AudioWorklet runs.
// It renders the tone schedule that the game's queue posts, with the game's own renderer and
// stream placement, so each note lands on the frames it does on the desktop.
//
// The worklet's frames are the audio context's, and the game's clock on the page is the audio
// context's time: a frame is placed as if its buffer's callback came `delay` before the context
// time of its first frame. That delay is the time the queue's changes have to reach the worklet;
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
  speaker.emplace(Speaker{rateHz, static_cast<std::int64_t>(delayMs * 1e6), {}, {}, {}, {}});
  speaker->renderer.emplace(rateHz);
  speaker->timing = newStreamTiming(rateHz, framesPerBuffer);
  speaker->buffer.assign(framesPerBuffer, 0.0F);
  SquareWave::prepare();
}

// Where the page writes the schedule (a ToneSchedule, byte for byte), and its size.
SPEAKER_EXPORT void* talverin_speaker_schedule() { return &speaker->schedule; }
SPEAKER_EXPORT std::size_t talverin_speaker_schedule_size() { return sizeof(ToneSchedule); }

// Renders the buffer whose first frame is the context's frame `contextFrame`; returns the
// buffer's samples.
SPEAKER_EXPORT float* talverin_speaker_render(double contextFrame, std::uint32_t frames) {
  Speaker& s = *speaker;
  if (frames > s.buffer.size()) s.buffer.resize(frames);
  const auto frame = static_cast<std::int64_t>(contextFrame);
  const std::int64_t contextNs =
      static_cast<std::int64_t>(floorDivide(WideInt{frame} * NanosecondsPerSecond, s.rateHz));
  placeBuffer(s.timing, contextNs - s.delayNs, frames, s.schedule, s.renderer->quiet());
  s.renderer->render(s.schedule, s.timing, s.buffer.data(), frames);
  bufferDone(s.timing, frames);
  return s.buffer.data();
}
