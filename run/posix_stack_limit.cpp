/*
 * Has planStackLimit judge the process's stack limits, then returns a refusal, changes nothing, or
 * raises the soft limit and after it the default stack size of new threads.
 */
#include "run/posix_stack_limit.h"

#include <pthread.h>
#include <sys/resource.h>

#include "run/stack_limit.h"

namespace {

std::uint64_t asBytes(rlim_t limit) {
  return limit == RLIM_INFINITY ? NoStackLimit : static_cast<std::uint64_t>(limit);
}

}  // namespace

std::string makeRoomForTheStack() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return {};
  const StackLimitPlan plan = planStackLimit(asBytes(limit.rlim_cur), asBytes(limit.rlim_max));
  if (!plan.enough) {
    // The hard limit is named because the soft one cannot go past it; 1048576 bytes reads as 1024
    // KB.
    return "the stack limit (ulimit -s) is " + std::to_string(limit.rlim_max / 1024) +
           " KB; the game needs " + std::to_string(NeededStackBytes / 1024) + " KB";
  }
  if (plan.raiseTo == 0) return {};
  // The kernel grows the main thread's stack against the limit in force at each growth.
  limit.rlim_cur = static_cast<rlim_t>(plan.raiseTo);
  // Failure here returns the same empty string as success, with the thread default untouched.
  if (setrlimit(RLIMIT_STACK, &limit) != 0) return {};
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) == 0) {
    std::size_t size = 0;
    pthread_attr_getstacksize(&defaults, &size);
    // A default already large enough is kept.
    if (size < NeededStackBytes) {
      pthread_attr_setstacksize(&defaults, NeededStackBytes);
      pthread_setattr_default_np(&defaults);
    }
    pthread_attr_destroy(&defaults);
  }
  return {};
}
