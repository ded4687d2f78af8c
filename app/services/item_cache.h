#pragma once

#include "models/media.h"

#include <memory>
#include <unordered_map>

namespace brintle {

// Facts derived from an item, kept for as long as the item object lives. Items are
// immutable, so an entry is never stale; an entry of a dead item is recognised by its
// expired owner (its address may be reused) and swept as the cache grows.
// Interface thread only: nothing locks.
template <typename V>
class ItemCache
{
public:
    template <typename Compute>
    const V &get(const MediaItemPtr &item, Compute &&compute)
    {
        auto it = m_entries.find(item.get());
        if (it != m_entries.end()) {
            if (!it->second.owner.expired())
                return it->second.value;
            m_entries.erase(it);
        }
        if (m_entries.size() >= m_sweepAt)
            sweep();
        return m_entries.emplace(item.get(), Entry{item, compute(*item)}).first->second.value;
    }

    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const MediaItem> owner;
        V value;
    };

    void sweep()
    {
        std::erase_if(m_entries, [](const auto &entry) { return entry.second.owner.expired(); });
        m_sweepAt = std::max<std::size_t>(minSweep, m_entries.size() * 2);
    }

    static constexpr std::size_t minSweep = 1024;
    std::unordered_map<const MediaItem *, Entry> m_entries;
    std::size_t m_sweepAt = minSweep;
};

} // namespace brintle
