/*
 * Keeps two answers about a media list, each with the pointer it was worked out from; only another
 * pointer brings a new scan, so a list altered in place would keep its old answers.
 */
#include "layouts/list_facts.h"

#include <algorithm>

namespace brintle {

bool ListFacts::allLive(const MediaListPtr &list)
{
    // A null list matches the initial null m_liveOf and gets the initial false.
    if (list != m_liveOf) {
        m_liveOf = list;
        m_allLive = list && !list->empty()
            && std::ranges::all_of(*list, [](const MediaItemPtr &item) { return item->kind == MediaKind::live; });
    }
    return m_allLive;
}

qsizetype ListFacts::indexOf(const MediaListPtr &list, const QString &key)
{
    if (!list)
        return -1;
    if (list != m_keysOf) {
        m_keysOf = list;
        m_keys.clear();
        m_keys.reserve(static_cast<qsizetype>(list->size()));
        // Backwards, so that of equal keys the first one stays.
        for (std::size_t i = list->size(); i-- > 0;)
            m_keys.insert(list->at(i)->key(), static_cast<qsizetype>(i));
    }
    return m_keys.value(key, -1);
}

} // namespace brintle
