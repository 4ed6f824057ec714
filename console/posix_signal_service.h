#pragma once

#include <cstdint>
#include <functional>

#include "run/posix_signals.h"

// What both terminals, full-screen and plain, do alike with the run's signals on the game's
// thread: take what came and count its break requests, and sleep until a deadline while still
// waking for a signal.

// The break requests a terminal has seen.
struct BreakRequests {
  bool pending = false;  // one not yet taken by the console
  int count = 0;         // of the run so far
};

// Whether a break request is pending; it is taken.
bool takeBreak(BreakRequests& breaks);

// Takes what came since the last look. Its break requests are counted into `breaks`, each told
// to `onBreak` (when set) with the count so far, unless a signal that ends the run came: then
// nothing is counted, and the caller ends the run by `fatal`.
RunSignals::Pending takeSignals(RunSignals& signals, BreakRequests& breaks,
                                const std::function<void(int requestsSoFar)>& onBreak);

// Sleeps until the monotonic time `deadlineNs`, or until a signal wakes the run; `serve` acts on
// the signals before the sleep and after it. Returns at once, served once, when the deadline has
// passed.
void waitForDeadline(const RunSignals& signals, std::int64_t deadlineNs,
                     const std::function<void()>& serve);
