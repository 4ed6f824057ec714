#pragma once
// How often the threads of a running process woke, from the context switches /proc counts for
// each of them: a thread asleep in poll or on a lock with nothing to wake it counts none.

#include <sys/types.h>

#include <map>
#include <string>

namespace e2e {

// Context switches (voluntary and not) of every thread of `pid` so far, by thread id and name.
using ThreadSwitches = std::map<std::string, long long>;
ThreadSwitches switchesByThread(pid_t pid);

struct Wakeups {
  long long total = 0;
  std::string byThread;  // " <id> <name>: <count>;" for each thread that woke, else empty
};

// What woke between two readings of the same process; a thread new since `before` counts from 0.
Wakeups wakeupsBetween(const ThreadSwitches& before, const ThreadSwitches& after);

}  // namespace e2e
