#pragma once

#include <string_view>

#include "sound/tone_sink.h"
#include "tune/tune_references.h"
#include "tune/tune_state.h"

// Plays one tune string: reads it from left to right, changing `state` as its commands say and
// handing every note and rest to `sink` as one ToneEvent the moment it has been read, so the first
// notes sound while the rest is still being read. At the end of the string it returns at once in
// background mode and calls sink.waitUntilDrained() first in foreground mode; the mode in force at
// the end decides.
//
// At the first character or argument it cannot accept it throws ProgramError(5,
// TunePlayerErrorPosition) at once: events already queued stay queued, settings already changed
// stay changed, and there is no foreground wait.
//
// Nothing is allocated while playing; the parser looks no further ahead than it must.
void playTune(TuneState& state, ToneSink& sink, std::string_view tune);

// The same, with the variables and tune strings that "=" and "X" references may name.
void playTune(TuneState& state, ToneSink& sink, std::string_view tune,
              const TuneReferences& references);
