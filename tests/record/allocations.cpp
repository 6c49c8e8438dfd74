/*
 * Counts this thread's allocations by replacing global new and delete; the count is never reset,
 * so a measurement is the difference of two readings.
 */
#include "allocations.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DEMO_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEMO_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef DEMO_COUNT_ALLOCATIONS
#define DEMO_COUNT_ALLOCATIONS 1
#endif

namespace {
thread_local long long allocations = 0;
}  // namespace

bool CountingAllocations() { return DEMO_COUNT_ALLOCATIONS != 0; }
long long AllocationsOnThisThread() { return allocations; }

#if DEMO_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would throw here, so an empty request takes one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Must stay paired with the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
