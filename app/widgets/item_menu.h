#pragma once

#include "models/media.h"
#include "navigation/navigator.h"

class QQuickItem;

namespace brintle {

// The long-press menu of a title: the channel sheet for a live channel, the peek sheet for films
// and series. Returns at once; the sheet lives on by itself.
void itemMenu(QQuickItem *context, const MediaItemPtr &item, const ScreenObjects &objects);

} // namespace brintle
