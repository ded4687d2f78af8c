#pragma once

#include "models/media.h"

class QQuickItem;

namespace brintle {

// The long-press menu of a title: the channel sheet for a live channel, the peek sheet for the
// rest. Until those sheets exist it opens nothing.
void itemMenu(QQuickItem *context, const MediaItemPtr &item);

} // namespace brintle
