/*
 * Picks the sheet by the item's kind and hands its task to detach with a name for it; a null
 * context or item opens nothing.
 */
#include "item_menu.h"

#include "services/diagnostics/detach.h"
#include "widgets/channel_sheet.h"
#include "widgets/peek.h"

namespace brintle {

void itemMenu(QQuickItem *context, const MediaItemPtr &item, const ScreenObjects &objects)
{
    if (!context || !item)
        return;
    if (item->kind == MediaKind::live)
        detach(showChannelSheet(context, item, true, objects.app, objects.navigator), QStringLiteral("channel sheet"));
    else
        detach(showPeek(context, item, objects), QStringLiteral("peek sheet"));
}

} // namespace brintle
