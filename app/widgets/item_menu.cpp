#include "item_menu.h"

#include "services/diagnostics/detach.h"
#include "widgets/channel_sheet.h"
#include "widgets/peek.h"

namespace brintle {

void itemMenu(QQuickItem *context, const MediaItemPtr &item)
{
    if (!context || !item)
        return;
    if (item->kind == MediaKind::live)
        detach(showChannelSheet(context, item), QStringLiteral("channel sheet"));
    else
        detach(showPeek(context, item), QStringLiteral("peek sheet"));
}

} // namespace brintle
