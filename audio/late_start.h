#pragma once

#include <cstdint>
#include <optional>

// Whether the player is told after the game that sound began late, and how late. A device slow
// to open is no loss by itself: a stream that opens within LateOpenHold of the sound that opened
// it plays that sound whole, late by the open, and the lag is taken out in the next silence.
// Only sound that was never heard is worth a note: the first stream began sounding past the
// first sound. All times in game ns.
struct FirstSound {
  std::int64_t wantedNs = 0;  // the first sound was scheduled
  // The first device's open returned; none if no device ever opened.
  std::optional<std::int64_t> openedNs;
  // The game time the first buffer any stream played sounds: where the music was first heard
  // from. None while no stream has called back (then the open's return is all that is known).
  std::optional<std::int64_t> heardFromNs;
};

// How much of the music's start was never heard: 0 where the first stream joined it from the
// first sound. Only for a device that opened.
std::int64_t unheardStartNs(const FirstSound& first);

// Whether that is long enough to tell the player of.
bool lateStartTold(const FirstSound& first, std::int64_t reportedFromNs);
