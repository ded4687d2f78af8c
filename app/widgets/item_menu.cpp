#include "item_menu.h"

namespace brintle {

void itemMenu(QQuickItem *context, const MediaItemPtr &item)
{
    (void)context;
    (void)item;
}

} // namespace brintle
