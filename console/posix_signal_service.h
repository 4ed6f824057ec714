#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "run/posix_signals.h"

// What both terminals, full-screen and plain, do alike with the run's signals on the game's
// thread: take what came and count its break requests, and sleep until a deadline or write to a
// terminal that takes nothing while still waking for a signal.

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

// How a write through the non-blocking descriptor ended.
enum class SendEnd {
  Sent,      // every byte went
  Closed,    // writing failed: the terminal is gone
  CutShort,  // `onSignal` said to stop
};

// Writes `bytes` to the non-blocking `fd`. While the terminal takes nothing (Ctrl+S) the write
// waits for it or for a signal; on a signal `onSignal` acts on it and says whether to go on.
SendEnd sendWatchingSignals(int fd, std::string_view bytes, const RunSignals& signals,
                            const std::function<bool()>& onSignal);
