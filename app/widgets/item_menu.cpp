#include "item_menu.h"

#include "services/diagnostics/detach.h"
#include "widgets/peek.h"

namespace brintle {

void itemMenu(QQuickItem *context, const MediaItemPtr &item)
{
    if (!context || !item || item->kind == MediaKind::live)
        return;
    detach(showPeek(context, item), QStringLiteral("peek sheet"));
}

} // namespace brintle
