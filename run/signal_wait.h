#pragma once

#include <cstdint>

// Where the run's waits are spent: in the terminal's event loop (PosixTerminal), which acts on
// the run's signals while the game waits, so that it stays the one thread that does.
class SignalWait {
 public:
  // Acts on signals until the monotonic time `deadlineNs`, or until one came; returns at once
  // when the deadline has passed.
  virtual void waitUntil(std::int64_t deadlineNs) = 0;

 protected:
  ~SignalWait() = default;
};
