#include "run/stack_limit.h"

#include <algorithm>

StackLimitPlan planStackLimit(std::uint64_t soft, std::uint64_t hard) {
  if (soft >= NeededStackBytes) return {};
  const std::uint64_t reachable = std::min(hard, WantedStackBytes);
  if (reachable < NeededStackBytes) return {false, 0};
  return {true, reachable};
}
