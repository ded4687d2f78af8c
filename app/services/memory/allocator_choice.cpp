// Compiled into each program that links the allocator, never into a library.
//
// A large catalog or guide is a million small allocations made in one go, and on virtual
// machines every page fault is costly: backing the heap with transparent huge pages makes such a
// build several times faster. The allocator takes that setting from here at its first
// allocation, so no environment variable and no second start of the program is needed.

#if defined(BRINTLE_ALLOCATOR_JEMALLOC)

// One arena for all threads: the readers' threads each filling huge pages of an arena of their
// own cost a tenth more memory on a large playlist, and the per-thread caches already keep them
// from waiting on each other.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): jemalloc looks this name up
const char *malloc_conf = "thp:always,metadata_thp:auto,narenas:1";
}

#elif defined(BRINTLE_ALLOCATOR_MIMALLOC)

#include <mimalloc.h>

namespace {
const bool hugePages = [] {
    mi_option_enable(mi_option_large_os_pages);
    return true;
}();
} // namespace

#endif
