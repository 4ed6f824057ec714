#include "web/page_clock.h"

#include <cmath>

#include "web/page_imports.h"

namespace {
constexpr double NanosecondsPerMillisecond = 1e6;
}

std::int64_t PageClock::now() const {
  return std::llround(talverin_page_now_ms() * NanosecondsPerMillisecond);
}

void PageClock::waitUntil(std::int64_t gameNs) {
  if (beforeWait_) beforeWait_();
  if (gameNs > now()) talverin_page_wait(static_cast<double>(gameNs) / NanosecondsPerMillisecond);
  if (afterWait_) afterWait_();
}
