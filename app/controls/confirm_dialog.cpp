#include "controls/confirm_dialog.h"

#include "controls/popup_layer.h"

namespace brintle {

QCoro::Task<bool> confirmDialog(QQuickItem *context, QString title, QString message, QString action, bool actionFirst)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("action"), action);
    properties.insert(QStringLiteral("actionFirst"), actionFirst);
    // GCC 12 cannot build a string literal inside an awaited expression: the address comes first.
    const QVariant answer = co_await openPopup(context, Popup::Kind::Confirm, std::move(properties));
    co_return answer.toBool();
}

} // namespace brintle
