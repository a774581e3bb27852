// A global operator new and delete that count what they hand out, linked into the executables that check or
// measure the allocations of the per-frame path (the allocation test, the benchmarks). Everything of the
// process goes through them: the stand-in, the runner's code and the vessel modules it loads.
#pragma once

#include <cstddef>

namespace kq2alloc {

// Allocations made through operator new since the process started, and their bytes.
struct Counts {
  size_t allocations = 0;
  size_t bytes = 0;
};
Counts Now();

// Allocations made between its construction and a call of Made().
class Window {
 public:
  Window() : start_(Now()) {}
  size_t Made() const { return Now().allocations - start_.allocations; }
  size_t Bytes() const { return Now().bytes - start_.bytes; }

 private:
  Counts start_;
};

}  // namespace kq2alloc
