#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

// The game's time: the monotonic clock since the run began, less every stretch during which the
// process was stopped, so that after a stop (Ctrl+Z and fg, SIGSTOP and SIGCONT, a debugger) the
// music and every wait go on from where they stood. A stop is known, not guessed from gaps:
// the program's own stop for Ctrl+Z is bracketed by freeze() and thaw(); a stop from outside is
// seen when SIGCONT comes (continuedAt()).
//
// When a stop from outside began nobody can tell, only when the program last ran: markAlive(),
// from the game's timed waits and, while sound plays, from the device. Those marks come every
// few milliseconds only while something is due on the clock (dueUntil(): sound scheduled, a
// timed wait): a stop then counts from the last mark. While nothing is due (a key awaited at a
// prompt, the music over) the program's time matters to nobody and the last mark may be far
// older than the stop: such a stop counts for nothing, like a descheduling, and time goes on.
// Either way game time never goes back past a moment any reader was given (now()).
//
// Each continue, ours or from outside, is an event: continues() counts them, so that the audio
// device learns of every stop from the clock that counted it and places its stream anew.
//
// The one instance of the run is shared by the game's thread, the audio threads and the signal
// path; every member but frozenAt_, which only the game's thread touches (freeze() and thaw()),
// is a lock-free atomic, so reading it never waits and markAlive(), dueUntil() and continuedAt()
// are safe in a signal handler.
class GameClock {
 public:
  GameClock() : GameClock(monotonicNs()) {}
  // A clock whose run began at the monotonic time `origin` (tests give their own).
  explicit GameClock(std::int64_t origin);

  // Game nanoseconds now; while frozen, the moment of the freeze. Never less than any value it
  // returned before.
  std::int64_t now() const { return readAt(monotonicNs()); }
  // What now() gives when the monotonic clock reads `monotonic` (tests give their own).
  std::int64_t readAt(std::int64_t monotonic) const;
  // The game time that the monotonic time `monotonic` stands for, as things are now.
  std::int64_t at(std::int64_t monotonic) const;
  // The monotonic clock, in nanoseconds (the unit every member takes): the one reader of it in
  // the program. Async-signal-safe: the signal handlers read it too.
  static std::int64_t monotonicNs();

  // The process is about to stop itself: game time stands still from `monotonic` on.
  void freeze(std::int64_t monotonic);
  // It runs again: the time since the freeze counts for nothing.
  void thaw(std::int64_t monotonic);
  // The program ran at `monotonic`.
  void markAlive(std::int64_t monotonic);
  // Something is timed on the clock until the game time `gameNs`: until then the program marks
  // itself alive often, so a stop from outside counts from its last mark.
  void dueUntil(std::int64_t gameNs);
  // SIGCONT came at `monotonic` without a freeze of our own: the process was stopped from
  // outside, from the last moment it was known to run if anything was due then.
  void continuedAt(std::int64_t monotonic);
  // How many times the process has run again after a stop, ours or from outside.
  std::uint64_t continues() const { return continues_.load(); }
  // Game time stands: between a freeze and its thaw (the process stopping itself, or running
  // again before the continue is counted). Once this reads false, continues() counts the thaw.
  bool standing() const { return frozenGame_.load() != NotFrozen; }
  // The monotonic time game time counts from: the run's start plus every stop counted so far.
  // Two readings differ by the stops counted between them; it moves before continues() does.
  std::int64_t stopsCountedNs() const { return offset_.load(); }

 private:
  static constexpr std::int64_t NotFrozen = std::numeric_limits<std::int64_t>::min();

  std::atomic<std::int64_t> offset_;  // the run's start plus every stop so far: game = mono - it
  std::atomic<std::int64_t> frozenGame_{NotFrozen};  // game ns of the freeze in force
  std::int64_t frozenAt_ = 0;        // monotonic ns of that freeze (game thread only)
  std::atomic<std::int64_t> alive_;  // monotonic ns the program was last known to run
  std::atomic<std::int64_t> due_{std::numeric_limits<std::int64_t>::min()};  // game ns
  mutable std::atomic<std::int64_t> given_{0};  // the latest game ns now() gave
  std::atomic<std::uint64_t> continues_{0};
};
