#pragma once

#include "models/media.h"

class QQuickItem;

namespace brintle {

// The long-press menu of a title: the peek sheet for films and series. Live channels get the
// channel sheet once it exists; until then they open nothing.
void itemMenu(QQuickItem *context, const MediaItemPtr &item);

} // namespace brintle
