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

// Whether the sound a device opened again after a silence was for (the device closed while the
// game waited, the next sound opened it) was heard. A reopen as slow as the first open is no
// loss by itself: the stream plays that sound whole, late by the open. Told only where some of
// it never sounded: the stream joined past its start, or never played at all. All times in game
// ns.
struct SoundAfterASilence {
  std::int64_t wantedNs = 0;       // the closed device was asked for sound (its open began)
  std::int64_t wantedUntilNs = 0;  // the last sound asked of it so far ends
  // The first tone from wantedNs on, as the stream's first buffer found it; none if there was
  // none yet then (what came later, the stream plays at its place).
  std::optional<std::int64_t> firstToneNs;
  // Where that first buffer sounds; none while the stream has not called back (or never opened).
  std::optional<std::int64_t> heardFromNs;
};

// How much of that sound went unheard, judged at game time `nowNs`.
std::int64_t unheardAfterASilenceNs(const SoundAfterASilence& sound, std::int64_t nowNs);

// Whether that is long enough to tell the player of.
bool lossAfterASilenceTold(const SoundAfterASilence& sound, std::int64_t nowNs,
                           std::int64_t reportedFromNs);
