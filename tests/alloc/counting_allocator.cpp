/*
 * Replaces the global operator new and delete with versions over malloc and posix_memalign that
 * add each request to two process-wide totals. The throwing forms reach Allocate through
 * AllocateOrThrow, the nothrow forms call it directly, and Now() reads the totals, so a caller
 * takes two readings and subtracts. Deleting takes nothing off: the totals are of requests made,
 * not of memory in use.
 */
#include "tests/alloc/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations made by other static constructors before main() are counted
// too.
std::atomic<size_t> allocations{0}, bytes{0};

void *Allocate(size_t size, size_t align = 0) {
  // Counted before the memory is asked for, so a request that fails is in the totals as well.
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
  // malloc(0) may return null, which AllocateOrThrow would take for exhaustion. The byte total has
  // already taken the 0.
  if (size == 0) size = 1;
  void *p = nullptr;
  // The plain forms pass align 0 and take the malloc branch. An alignment above that of
  // max_align_t, 64 for example, is a power of two large enough for posix_memalign to accept.
  if (align > alignof(std::max_align_t)) {
    if (posix_memalign(&p, align, size) != 0) p = nullptr;
  } else {
    p = std::malloc(size);
  }
  return p;
}

void *AllocateOrThrow(size_t size, size_t align = 0) {
  void *p = Allocate(size, align);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace kq2alloc {

Counts Now() { return {allocations.load(std::memory_order_relaxed), bytes.load(std::memory_order_relaxed)}; }

}  // namespace kq2alloc

void *operator new(size_t size) { return AllocateOrThrow(size); }
void *operator new[](size_t size) { return AllocateOrThrow(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new(size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<size_t>(a)); }
void *operator new[](size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<size_t>(a)); }
void *operator new(size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
  return Allocate(size, static_cast<size_t>(a));
}
void *operator new[](size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
  return Allocate(size, static_cast<size_t>(a));
}

// Memory from posix_memalign is released with free() just as malloc's is, so every form of delete
// can ignore its size and alignment.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
