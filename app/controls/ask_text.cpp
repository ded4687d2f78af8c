/*
 * Packs the texts and options of a TextAsk into a property map, opens the popup with it and
 * suspends until the answer arrives.
 */
#include "controls/ask_text.h"

#include "controls/popup_layer.h"

#include <QVariantMap>

namespace brintle {

QCoro::Task<std::optional<QString>> askText(QQuickItem *context, TextAsk ask)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), ask.title);
    properties.insert(QStringLiteral("initial"), ask.initial);
    properties.insert(QStringLiteral("maxLength"), ask.maxLength);
    properties.insert(QStringLiteral("placeholder"), ask.placeholder);
    properties.insert(QStringLiteral("saveText"), ask.saveText);
    properties.insert(QStringLiteral("hint"), ask.hint);
    properties.insert(QStringLiteral("enterSaves"), ask.enterSaves);
    auto opening = openPopup(context, Popup::Kind::TextAsk, std::move(properties));
    const QVariant answer = co_await std::move(opening);
    // The type decides, not the content: a saved empty field is still a string and gives an empty
    // text, while an answer without a string gives no value.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString().trimmed();
}

} // namespace brintle
