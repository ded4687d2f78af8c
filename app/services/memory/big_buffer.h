#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace brintle {

// Allocator for the few buffers that hold a whole catalog (search texts, per-item
// tables). Buffers of several megabytes are placed on huge-page boundaries and marked
// for huge pages, so that filling them costs a handful of page faults instead of
// thousands: on virtual machines each fault is expensive.
template<typename T>
struct BigBufferAllocator {
    using value_type = T;

    BigBufferAllocator() = default;
    template<typename U>
    BigBufferAllocator(const BigBufferAllocator<U> &) noexcept // NOLINT(google-explicit-constructor)
    {}

    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    T *allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < 2 * kHugePage)
            return std::allocator<T>().allocate(count);
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void *memory = std::aligned_alloc(kHugePage, rounded);
        if (!memory)
            throw std::bad_alloc();
        madvise(memory, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
        return static_cast<T *>(memory);
    }

    void deallocate(T *memory, std::size_t count) noexcept
    {
        if (count * sizeof(T) < 2 * kHugePage)
            std::allocator<T>().deallocate(memory, count);
        else
            std::free(memory);
    }

    template<typename U>
    bool operator==(const BigBufferAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace brintle
