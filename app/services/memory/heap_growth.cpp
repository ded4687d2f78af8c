#include "services/memory/heap_growth.h"

#include <malloc.h>

#include <mutex>

namespace brintle {

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kTunable = true;
#else
constexpr bool kTunable = false;
#endif

// 32 MiB: smaller steps measured clearly slower; untouched parts of a step cost no memory.
constexpr int kLargeStep = 32 << 20;
constexpr int kUsualStep = 128 << 10; // glibc's own default
constexpr long long kLargeInput = 4 << 20;

std::mutex s_mutex;
int s_builds = 0;

} // namespace

HeapGrowth::HeapGrowth(long long inputBytes) : m_engaged(kTunable && inputBytes >= kLargeInput)
{
    if (m_engaged) {
        const std::lock_guard lock(s_mutex);
        if (s_builds++ == 0)
            mallopt(M_TOP_PAD, kLargeStep);
    }
}

HeapGrowth::~HeapGrowth()
{
    if (m_engaged) {
        const std::lock_guard lock(s_mutex);
        if (--s_builds == 0) {
            mallopt(M_TOP_PAD, kUsualStep);
            malloc_trim(0);
        }
    }
}

} // namespace brintle
