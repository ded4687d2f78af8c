#include "screens/settings/sync_page.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "state/app_state.h"

#include <QPointer>

namespace brintle {

QCoro::Task<> askSourcePassword(QQuickItem *context, AppState *app, Source source)
{
    QPointer<AppState> state(app);
    // The table's key, its quotes included.
    const QString title = QStringLiteral("Password for \"{name}\"");
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), brintle::trf(title, {{QStringLiteral("name"), source.name}}));
    const QVariant answer = co_await openPopup(context, Popup::Kind::SourcePassword, std::move(properties));
    if (!state || answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
        co_return;
    co_await state->setSourcePassword(std::move(source), answer.toString());
}

} // namespace brintle
