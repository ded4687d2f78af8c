#include "screens/settings/settings_pages.h"

#include "controls/ask_text.h"

namespace brintle {

QCoro::Task<std::optional<QString>> askRename(QQuickItem *context, QString current)
{
    // The title and the save button stay English in every language.
    auto asking = askText(context,
                          {.title = QStringLiteral("Rename profile"),
                           .initial = std::move(current),
                           .maxLength = kProfileNameLength,
                           .saveText = QStringLiteral("Save")});
    co_return co_await std::move(asking);
}

} // namespace brintle
