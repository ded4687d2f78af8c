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
    QUrl url(QStringLiteral("qrc:/qt/qml/Brintle/screens/settings/SourcePasswordDialog.qml"));
    // Built before it is awaited: GCC 12 destroys a temporary inside co_await twice.
    auto opening = openPopup(context, std::move(url), std::move(properties));
    const QVariant answer = co_await std::move(opening);
    if (!state || answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
        co_return;
    auto saving = state->setSourcePassword(std::move(source), answer.toString());
    co_await std::move(saving);
}

} // namespace brintle
