#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

// Whether a stream keeps running dry: it fell behind the clock twice within a short span (its
// server is far away: each buffer's request and answer cross a slow link), where a stall falls
// behind once. Judged by when the falls came, not by which status check saw them, so that two
// falls a moment apart count the same whether or not a check came between them (on a loaded
// machine the checks drift against the stream's callbacks). All times in game ns.
// Two falls within this span are a stream running dry: its server is far away (each buffer's
// request and answer cross a slow link) and keeps answering late, a fall or more a second on a
// loaded machine, where a stall falls behind once.
constexpr std::chrono::milliseconds RunningDryWithin{5000};

struct FallsSeen {
  static constexpr std::int64_t NoFall = std::numeric_limits<std::int64_t>::min();
  std::int64_t lastFallNs = NoFall;  // when the stream last fell behind
  int closeFalls = 0;                // falls that came within the span of the one before
};

// The stream fell behind at `atNs`; `spanNs` is how close two falls must come to count.
void fellBehindAt(FallsSeen& falls, std::int64_t atNs, std::int64_t spanNs);
