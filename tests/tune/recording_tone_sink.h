#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sound/tone_sink.h"
#include "tune/tune_state.h"

// Records what the tune player hands on, in order: every event, and how many events had been
// queued when each foreground wait was asked for.
class RecordingToneSink : public ToneSink {
 public:
  // Reserved up front so that recording allocates nothing while a tune plays.
  static constexpr std::size_t ReservedEvents = 256;

  RecordingToneSink() {
    events.reserve(ReservedEvents);
    waitsAfter.reserve(ReservedEvents);
  }

  void enqueue(const ToneEvent& event) override { events.push_back(event); }
  void waitUntilDrained() override { waitsAfter.push_back(events.size()); }

  std::uint32_t totalTicks() const {
    std::uint32_t total = 0;
    for (const ToneEvent& event : events) total += event.soundTicks + event.gapTicks;
    return total;
  }

  std::vector<ToneEvent> events;
  std::vector<std::size_t> waitsAfter;
};

inline bool operator==(const ToneEvent& a, const ToneEvent& b) {
  return a.period == b.period && a.soundTicks == b.soundTicks && a.gapTicks == b.gapTicks;
}

inline void PrintTo(const ToneEvent& event, std::ostream* out) {
  *out << "{period " << event.period << ", sound " << event.soundTicks << ", gap " << event.gapTicks
       << "}";
}
