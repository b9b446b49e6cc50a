#pragma once

// Keeps large freed blocks in the process for reuse. Model answers, project code and command
// output pass through buffers of tens of megabytes; by default glibc hands such blocks back to
// the kernel when they are freed, so the next one is faulted in again page by page, which made
// a 10 MB answer cost a hundred times a 1 MB one. Call once, at start, before large buffers.
void keepLargeBlocksForReuse();
