#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash for the fuzzer: it keeps the input that caused it and stops.
// Assertions stay on in every build type, unlike assert().
inline void fuzzCheck(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

// Marks the checking code of a fuzz target (models, reference readings, invariants) as no part
// of the coverage the fuzzer steers by: only the code under test should count, and the checks
// run at every step cost most of the time when traced.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
