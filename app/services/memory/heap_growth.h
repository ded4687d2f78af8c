#pragma once

namespace brintle {

// Held while a whole catalog is built. Such a build makes hundreds of megabytes of small
// allocations from several threads at once; growing the heap a little at a time costs a
// system call and a round of page faults per step, which on virtual machines takes most of
// the time, so meanwhile the heap grows in large steps. When the last build ends, what the
// large steps left unused is given back to the system.
class HeapGrowth
{
public:
    // Small inputs leave the heap as it is.
    explicit HeapGrowth(long long inputBytes);
    ~HeapGrowth();
    HeapGrowth(const HeapGrowth &) = delete;
    HeapGrowth &operator=(const HeapGrowth &) = delete;

private:
    bool m_engaged;
};

} // namespace brintle
