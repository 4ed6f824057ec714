// Playing a tune allocates nothing, however long the tune or deep its references: every event
// goes straight to the sink.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "quiz/tune_strings.h"
#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {
std::atomic<std::size_t> allocationCount{0};
}  // namespace

// GCC cannot see that the replaced operator new below allocates with malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Counts every allocation of this test program; only the difference across one call matters.
void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

TEST(TuneAllocation, PlayingAllocatesNothing) {
  TuneReferences references;
  references.tuneStrings = {std::string(ClosingTune), "X" + referenceText(TuneReferenceType, 0)};
  references.int32Variables = {8};
  const std::string nested = "MB X" + referenceText(TuneReferenceType, 1) + " L" + "=" +
                             referenceText(Int32ReferenceType, 0) + " CDE";
  TuneState state;
  RecordingToneSink sink;

  const std::size_t before = allocationCount.load();
  playTune(state, sink, ClosingTune);
  playTune(state, sink, nested, references);
  const std::size_t after = allocationCount.load();

  EXPECT_EQ(sink.events.size(), 29u + 29u + 3u);
  EXPECT_EQ(after - before, 0u);
  // The counter does see allocations.
  { const std::string probe(100, 'x'); }
  EXPECT_GT(allocationCount.load(), after);
}

}  // namespace
