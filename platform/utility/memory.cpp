// Large pages for large buffers.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/utility.h"

void AdviseLargePages(void* start, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (from + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const std::uintptr_t end = (from + bytes) / kLargePageBytes * kLargePageBytes;
  // A system without large pages, or with them switched off, refuses or ignores the advice: the
  // memory then comes in ordinary pages, as before.
  if (start && from + bytes > from && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void ReserveHeapInLargePages(std::size_t bytes) {
  // The reserve itself comes from the heap, and freeing it does not hand it back.
  mallopt(M_MMAP_THRESHOLD, int(bytes + kLargePageBytes));
  mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
  char* reserve = static_cast<char*>(std::malloc(bytes));
  // Where the heap could not grow in place the block was mapped elsewhere: nothing to advise.
  char* const heapEnd = static_cast<char*>(sbrk(0));
  if (reserve && heapEnd > reserve && std::size_t(heapEnd - reserve) < 2 * bytes)
    AdviseLargePages(reserve, heapEnd - reserve);
  std::free(reserve);
  mallopt(M_MMAP_THRESHOLD, int(bytes));
}
