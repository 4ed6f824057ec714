#pragma once

#include "sound/tone_event.h"

// What the tune player needs of the tone queue: a place to put each note as
// soon as it is read, and the foreground wait at the end of a tune string.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  // Waits while the queue is full; returns as soon as the event is queued.
  virtual void enqueue(const ToneEvent& event) = 0;
  // Returns once nothing is pending and the phase in progress has at most
  // 10 sound ticks left.
  virtual void waitUntilDrained() = 0;
};
