#include "audio/late_start.h"

#include <algorithm>

std::int64_t unheardStartNs(const FirstSound& first) {
  if (!first.openedNs) return 0;
  const std::int64_t startedAt = first.heardFromNs.value_or(*first.openedNs);
  return std::max<std::int64_t>(0, startedAt - first.wantedNs);
}

bool lateStartTold(const FirstSound& first, std::int64_t reportedFromNs) {
  return first.openedNs && unheardStartNs(first) >= reportedFromNs;
}
