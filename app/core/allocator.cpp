#include "allocator.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void keepLargeBlocksForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB (glibc's ceiling for this setting) come from the heap, and up to
    // 128 MB of free heap stay mapped; past that the memory goes back as before.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

void reserveHeapOnHugePages(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // The block moves the heap's end; freed, it stays as the heap's free top (the trim threshold
    // keeps it). Through a volatile pointer, or the compiler drops the pair as unused.
    void *volatile block = std::malloc(bytes);
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t start = (before + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = after & ~(hugePage - 1);
    // A kernel without such pages refuses the advice, and the heap stays as it was.
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}
