#include "tests/e2e/busy_load.h"

#include <unistd.h>

namespace e2e {

BusyLoad::BusyLoad(unsigned processes) {
  if (processes == 0) processes = static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
  for (unsigned i = 0; i < processes; ++i) {
    loops_.push_back(std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"sh", "-c", "while :; do :; done"},
        Environment{{"PATH", "/usr/bin:/bin"}}, "/dev/null"));
  }
}

}  // namespace e2e
