// Giving memory that the process has freed back to the system.
//
// The C library keeps freed blocks for the process's later allocations; after a burst of large
// blocks (frames of several megabytes on many threads at once) it may keep gigabytes that the
// process no longer uses. Releasing them costs a walk over the allocator's free lists, so callers
// do it after a large amount has been freed, not after every block.
#pragma once

#include <cstdint>

// Hands the allocator's free pages back to the system.
void ReleaseFreeMemory();
// How often ReleaseFreeMemory has run in this process.
std::uint64_t GetFreeMemoryReleases();
