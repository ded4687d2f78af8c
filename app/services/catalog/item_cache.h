#pragma once

#include "models/media.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brintle {

// Facts derived from an item, kept for as long as the item object lives. Items are
// immutable, so an entry is never stale; an entry of a dead item is recognised by its
// expired owner (its address may be reused) and swept as the cache grows.
// Interface thread only: nothing locks.
template<typename V>
class ItemCache
{
public:
    template<typename Compute>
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

namespace brintle {

// Per-position facts of the last few list objects, so that filtering the same list again
// reads packed values instead of looking each item up. A list is immutable, so its facts
// never go stale; a list that died is recognised by its expired owner.
template<typename V, std::size_t Slots = 4>
class ListMemo
{
public:
    template<typename Compute>
    const std::vector<V> &get(const MediaListPtr &list, Compute &&compute)
    {
        return get(list, std::forward<Compute>(compute), [](std::vector<V> &) {});
    }

    // `finish` runs once over a list's new facts: facts kept in an order of their own then
    // carry their positions.
    template<typename Compute, typename Finish>
    const std::vector<V> &get(const MediaListPtr &list, Compute &&compute, Finish &&finish)
    {
        for (Slot &slot : m_slots)
            if (slot.raw == list.get() && !slot.owner.expired())
                return slot.facts;
        Slot &slot = m_slots[m_next];
        m_next = (m_next + 1) % Slots;
        slot.owner = list;
        slot.raw = list.get();
        slot.facts.clear();
        slot.facts.reserve(list->size());
        for (const MediaItemPtr &item : *list)
            slot.facts.push_back(compute(item));
        finish(slot.facts);
        return slot.facts;
    }

private:
    struct Slot {
        std::weak_ptr<const MediaList> owner;
        const MediaList *raw = nullptr;
        std::vector<V> facts;
    };
    std::array<Slot, Slots> m_slots;
    std::size_t m_next = 0;
};

} // namespace brintle
