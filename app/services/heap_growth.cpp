#include "services/heap_growth.h"

#include <malloc.h>

#include <mutex>

namespace brintle {

void growHeapInLargeSteps()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    static std::once_flag once;
    // 32 MiB: smaller steps measured clearly slower; untouched parts of a step cost no memory.
    std::call_once(once, [] { mallopt(M_TOP_PAD, 32 << 20); });
#endif
}

} // namespace brintle
