#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

// The game's time: the monotonic clock since the run began, less every stretch during which the
// process was stopped, so that after a stop (Ctrl+Z and fg, SIGSTOP and SIGCONT, a debugger) the
// music and every wait go on from where they stood. A stop is known, not guessed from gaps:
// the program's own stop for Ctrl+Z is bracketed by freeze() and thaw(); a stop from outside is
// seen when SIGCONT comes, and taken to have begun at the last moment the program was known to
// run (markAlive(), from its loops and the audio callback). A descheduling without a signal is
// no stop: time goes on.
//
// The one instance of the run is shared by the game's thread, the audio callback and the signal
// path; every member is a lock-free atomic, so reading it never waits and markAlive() and
// continuedAt() are safe in a signal handler.
class GameClock {
 public:
  GameClock() : GameClock(monotonicNs()) {}
  // A clock whose run began at the monotonic time `origin` (tests give their own).
  explicit GameClock(std::int64_t origin);

  // Game nanoseconds now; while frozen, the moment of the freeze.
  std::int64_t now() const { return at(monotonicNs()); }
  // The game time that the monotonic time `monotonic` stands for, as things are now.
  std::int64_t at(std::int64_t monotonic) const;
  // The monotonic clock, in nanoseconds (the unit every member takes).
  static std::int64_t monotonicNs();

  // The process is about to stop itself: game time stands still from `monotonic` on.
  void freeze(std::int64_t monotonic);
  // It runs again: the time since the freeze counts for nothing.
  void thaw(std::int64_t monotonic);
  // The program ran at `monotonic`.
  void markAlive(std::int64_t monotonic);
  // SIGCONT came at `monotonic` without a freeze of our own: the process was stopped from
  // outside, from the last moment it was known to run.
  void continuedAt(std::int64_t monotonic);

  // Total nanoseconds counted as stopped so far.
  std::int64_t stoppedNs() const { return offset_.load() - origin_; }

 private:
  static constexpr std::int64_t NotFrozen = std::numeric_limits<std::int64_t>::min();

  std::int64_t origin_;               // monotonic ns at the start of the run
  std::atomic<std::int64_t> offset_;  // origin_ plus every stop so far: game = mono - it
  std::atomic<std::int64_t> frozenGame_{NotFrozen};  // game ns of the freeze in force
  std::int64_t frozenAt_ = 0;        // monotonic ns of that freeze (game thread only)
  std::atomic<std::int64_t> alive_;  // monotonic ns the program was last known to run
};
