#pragma once

#include "models/media.h"

#include <QHash>
#include <QString>

namespace brintle {

// Facts about one list object, worked out once however often a view is built again over it: a
// browse "All" can hold 80,000 films.
class ListFacts
{
public:
    // Not empty and every item a live channel.
    [[nodiscard]] bool allLive(const MediaListPtr &list);
    // The position of the first item with this key, or -1.
    [[nodiscard]] qsizetype indexOf(const MediaListPtr &list, const QString &key);

private:
    MediaListPtr m_liveOf;
    bool m_allLive = false;
    MediaListPtr m_keysOf;
    QHash<QString, qsizetype> m_keys;
};

} // namespace brintle
