// The heap allocations a benchmark's frames made, counted by the allocation test's operator new.
#pragma once

#include <benchmark/benchmark.h>

#include "tests/alloc/counting_allocator.h"

namespace kq2bench {

// Heap allocations per iteration, counted from the start of the timed loop.
inline void ReportAllocations(benchmark::State &state, const kq2alloc::Window &window) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(window.Made()), benchmark::Counter::kAvgIterations);
}

}  // namespace kq2bench
