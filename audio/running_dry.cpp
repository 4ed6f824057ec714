#include "audio/running_dry.h"

void fellBehindAt(FallsSeen& falls, std::int64_t atNs, std::int64_t spanNs) {
  if (falls.lastFallNs != FallsSeen::NoFall && atNs - falls.lastFallNs <= spanNs) {
    ++falls.closeFalls;
  }
  falls.lastFallNs = atNs;
}
