#pragma once

#include <cstddef>

// Keeps large freed blocks in the process for reuse. Model answers, project code and command
// output pass through buffers of tens of megabytes; by default glibc hands such blocks back to
// the kernel when they are freed, so the next one is faulted in again page by page, which made
// a 10 MB answer cost a hundred times a 1 MB one. Call once, at start, before large buffers.
void keepLargeBlocksForReuse();

// Grows the heap by `bytes` at once and asks the kernel to back that part with 2 MB pages, so
// that what the program touches there costs one page fault per 2 MB instead of one per 4 KB.
// The first screens touch thousands of fresh pages (a 1280 x 720 window's backing store alone is
// 900), and where faults are slow, as in virtual machines, those faults are much of the time to
// the first frame. Call once, at start, after keepLargeBlocksForReuse() (which keeps blocks of
// this size on the heap). Does nothing where the C library or the kernel offers no such pages.
void reserveHeapOnHugePages(std::size_t bytes);
