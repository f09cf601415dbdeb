// Large pages for large buffers.
#include <sys/mman.h>

#include <cstdint>

#include "platform/utility.h"

void AdviseLargePages(void* start, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (from + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const std::uintptr_t end = (from + bytes) / kLargePageBytes * kLargePageBytes;
  // A system without large pages, or with them switched off, refuses or ignores the advice: the
  // memory then comes in ordinary pages, as before.
  if (start && from + bytes > from && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
