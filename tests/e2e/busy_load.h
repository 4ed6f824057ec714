#pragma once
// A machine under load: one busy loop per core it lets us use, each a shell spinning in a
// process of its own, all stopped with the object.

#include <memory>
#include <vector>

#include "tests/e2e/background_process.h"

namespace e2e {

class BusyLoad {
 public:
  // `processes` 0 means one per core the machine has online.
  explicit BusyLoad(unsigned processes = 0);
  std::size_t size() const { return loops_.size(); }

 private:
  std::vector<std::unique_ptr<BackgroundProcess>> loops_;  // one busy loop each
};

}  // namespace e2e
