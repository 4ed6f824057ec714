#pragma once

#include <cstdint>

// What the game does with the process's stack limit (ulimit -s) before it runs: the game's
// thread keeps its screens on the stack and needs NeededStackBytes; a lower soft limit is raised
// as far as the hard limit lets it, and a hard limit below what the game needs is told to the
// player in a line instead of a crash.
//
// The stack the game needs: its deepest stretch at the title measured about 200 KiB.
inline constexpr std::uint64_t NeededStackBytes = 256 * 1024;
// What a raised limit asks for: the usual default, room for the libraries' own depth.
inline constexpr std::uint64_t WantedStackBytes = 8 * 1024 * 1024;
// The kernel's word for no limit.
inline constexpr std::uint64_t NoStackLimit = UINT64_MAX;

struct StackLimitPlan {
  bool enough = true;         // the game can run
  std::uint64_t raiseTo = 0;  // the soft limit to set first; 0 to leave it
  bool operator==(const StackLimitPlan&) const = default;
};

StackLimitPlan planStackLimit(std::uint64_t soft, std::uint64_t hard);
