// The heap reserve in large pages: a window-sized block taken after it must lie in the heap, in
// memory advised for large pages, and come back there once freed, or its pages are faulted in one
// by one; a larger block (a big dictionary's file or array) must still be mapped on its own, or it
// stays in the process's memory once freed. The reserve changes the allocator for the whole
// process, so the case runs in a child.
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A sanitizer brings an allocator of its own, which the system allocator's settings do not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSystemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif
#else
constexpr bool kSystemAllocator = true;
#endif

struct Mapping {
    std::string name;
    std::string flags;   // the kernel's VmFlags, "" when the address lies in no mapping
};

// The mapping that holds the address `at`, as /proc/self/smaps describes it.
Mapping MappingAt(std::uintptr_t at)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    Mapping found;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            if (inside) {
                std::string field;
                for (int i = 0; i < 4 && head >> field; ++i) {}
                head >> found.name;
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line + " ";
            return found;
        }
    }
    return found;
}

Mapping MappingOf(const void* block) { return MappingAt(reinterpret_cast<std::uintptr_t>(block)); }

// The child's verdict: 0 when the block behaves, otherwise what went wrong on standard error.
int WindowBufferAfterTheReserve()
{
    constexpr std::size_t kFullHdBuffer = std::size_t(1920) * 1080 * 4;
    constexpr std::size_t kReserve = kFullHdBuffer + 4096;
    ReserveHeapInLargePages(kReserve);
    char* block = static_cast<char*>(std::malloc(kFullHdBuffer));
    const Mapping first = MappingOf(block);
    if (first.name != "[heap]") {
        std::fprintf(stderr, "the block lies in '%s', not in the heap\n", first.name.c_str());
        return 1;
    }
    // Its start may lie below the reserve's first whole large page; its middle may not.
    const Mapping middle = MappingOf(block + kFullHdBuffer / 2);
    if (middle.flags.find(" hg ") == std::string::npos) {
        std::fprintf(stderr, "the block's memory is not advised for large pages: %s\n", middle.flags.c_str());
        return 2;
    }
    std::free(block);
    void* again = std::malloc(kFullHdBuffer);
    if (MappingOf(again).name != "[heap]") {
        std::fprintf(stderr, "a block freed was handed back: the next one lies outside the heap\n");
        return 3;
    }
    std::free(again);
    void* large = std::malloc(2 * kReserve + kLargePageBytes);
    const Mapping largeMapping = MappingOf(large);
    const auto largeAt = reinterpret_cast<std::uintptr_t>(large);
    std::free(large);
    if (largeMapping.name == "[heap]") {
        std::fprintf(stderr, "a block of twice the reserve lies in the heap\n");
        return 4;
    }
    if (MappingAt(largeAt).flags != "") {
        std::fprintf(stderr, "a large block freed was not handed back\n");
        return 5;
    }
    return 0;
}

TEST(HeapReserve, AWindowSizedBlockComesFromTheHeapInLargePagesALargerOneIsMappedOnItsOwn)
{
    if (!kSystemAllocator) GTEST_SKIP() << "a sanitizer's allocator";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(WindowBufferAfterTheReserve()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
