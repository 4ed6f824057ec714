#include "tests/e2e/busy_load.h"

#include <sched.h>
#include <unistd.h>

namespace e2e {

BusyLoad::BusyLoad(unsigned processes) {
  if (processes == 0) {
    // The cores this process may run on (a CPU set or `taskset` may give it fewer than the
    // machine has), so that the game competes with a loop on each of them.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    processes = sched_getaffinity(0, sizeof cores, &cores) == 0
                    ? static_cast<unsigned>(CPU_COUNT(&cores))
                    : static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
  }
  for (unsigned i = 0; i < processes; ++i) {
    loops_.push_back(std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"sh", "-c", "while :; do :; done"},
        Environment{{"PATH", "/usr/bin:/bin"}}, "/dev/null"));
  }
}

}  // namespace e2e
