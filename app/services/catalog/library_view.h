#pragma once

#include "models/media.h"
#include "services/catalog/channel_edits.h"
#include "services/catalog/channel_merge.h"

#include <QSet>
#include <QString>

namespace brintle {

// The loaded catalog as shown: adult and kids blocking, hidden keys, A-Z order, merged
// duplicate channels (their copies go into alternates) and the user's channel edits.
// With no rule to apply it answers the catalog object itself, so identity memos over
// the shown catalog stay valid.
[[nodiscard]] CatalogPtr buildView(const CatalogPtr &catalog, Alternates &alternates, const ChannelEdits &edits,
                                   const QSet<QString> &deadKeys, bool hideAdult, const QSet<QString> &hiddenKeys,
                                   bool kids, bool mergeDuplicates, bool sortAz);

// A category name for children (and not an adult one).
[[nodiscard]] bool isKidsCategory(const QString &name);
// A category name for adults only.
[[nodiscard]] bool isAdultCategory(const QString &name);

} // namespace brintle
