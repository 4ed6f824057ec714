#pragma once

#include "sound/tone_queue.h"

// The program position reported with error 5 when soundTone refuses its arguments; every refusal
// shares it (the error number says why).
constexpr int SoundToneErrorPosition = 2500;

// The longest tone soundTone accepts, in clock ticks: 2^26, which is 2^31 sound ticks.
constexpr double MaxToneClockTicks = 67108864.0;

// The lowest frequency soundTone accepts with a non-zero duration (period 32248, about 37.0002 Hz).
constexpr int MinToneFrequencyHz = 37;

// Queues one tone of `frequency` Hz lasting `duration` clock ticks (fractions allowed) and returns
// at once; it waits only while the queue is full. The period is 1193182 / frequency, truncated;
// the length is duration * 32 sound ticks rounded to the nearest whole number, a half to the even
// neighbour, and at least 1. A duration of 0 halts the driver instead, whatever the frequency.
//
// Throws ProgramError(5, SoundToneErrorPosition), queueing nothing, for a duration below 0 or
// above MaxToneClockTicks (or not a number), and for a non-zero duration with a frequency below
// MinToneFrequencyHz.
void soundTone(ToneQueue& queue, int frequency, double duration);
