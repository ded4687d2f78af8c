#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace brintle {

// A large catalog is hundreds of megabytes of small allocations made in one go. On virtual
// machines every page fault is costly, and backing the heap with transparent huge pages
// makes such a build several times faster. glibc reads that choice only at start-up, hence
// one re-execution of the program with the setting added; when that cannot be done the
// program simply runs as it is.
inline void preferHugePages(char **argv)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    static constexpr char kSetting[] = "glibc.malloc.hugetlb=1";
    const char *current = std::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, "glibc.malloc.hugetlb"))
        return;
    const std::string tunables = current && *current ? std::string(current) + ":" + kSetting : std::string(kSetting);
    // Set before trying, so that a failed attempt is not repeated by a later start.
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) == 0)
        execv("/proc/self/exe", argv);
#else
    (void)argv; // the sanitizer brings its own allocator
#endif
}

} // namespace brintle
