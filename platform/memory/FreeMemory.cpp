#include "platform/memory/FreeMemory.h"

#include <malloc.h>

#include <atomic>

namespace {

std::atomic<std::uint64_t> g_nReleases{0};

} // namespace

void ReleaseFreeMemory()
{
    // Trims every arena, not only the main one: the link threads allocate in arenas of their own.
    ::malloc_trim(0);
    g_nReleases.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t GetFreeMemoryReleases()
{
    return g_nReleases.load(std::memory_order_relaxed);
}
