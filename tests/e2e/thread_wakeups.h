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

// CPU time (ns, from /proc's schedstat) of every thread of `pid` so far, by thread id and name.
ThreadSwitches cpuNsByThread(pid_t pid);

// For each thread that ran between two readings of both: " <id> <name>: <ms> ms CPU, <n>
// wakeups;" over `seconds`, with per second figures.
std::string threadCostsBetween(const ThreadSwitches& cpuBefore, const ThreadSwitches& cpuAfter,
                               const ThreadSwitches& switchesBefore,
                               const ThreadSwitches& switchesAfter, double seconds);

}  // namespace e2e
