#include "allocator.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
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
