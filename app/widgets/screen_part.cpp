#include "widgets/screen_part.h"

#include "services/net/redact.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace brintle {

ScreenPart::ScreenPart(QQuickItem *parent) : QQuickItem(parent)
{
    // The screen inside takes the keys whenever the part has them.
    setFlag(ItemIsFocusScope);
}

ScreenPart::~ScreenPart()
{
    drop();
}

void ScreenPart::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        load();
}

void ScreenPart::setProperties(const QVariantMap &properties)
{
    if (properties == m_properties)
        return;
    m_properties = properties;
    Q_EMIT propertiesChanged();
    if (isComponentComplete())
        load();
}

void ScreenPart::componentComplete()
{
    QQuickItem::componentComplete();
    load();
}

void ScreenPart::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item)
        m_item->setSize(newGeometry.size());
}

void ScreenPart::drop()
{
    if (!m_item)
        return;
    m_item->setParentItem(nullptr);
    m_item->deleteLater();
    m_item = nullptr;
}

QQuickItem *ScreenPart::build(const QUrl &url, const QVariantMap &properties, QString *error)
{
    QQmlEngine *engine = qmlEngine(this);
    QQmlContext *context = qmlContext(this);
    if (!engine || !context) {
        *error = QStringLiteral("The screen has no QML engine to build with.");
        return nullptr;
    }
    QQmlComponent component(engine, url);
    QObject *object = component.isReady() ? component.createWithInitialProperties(properties, context) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        *error = component.isError() ? component.errorString().trimmed()
                                     : QStringLiteral("%1 is not a visual item.").arg(url.toString());
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(this);
    item->setSize(size());
    return item;
}

void ScreenPart::load()
{
    drop();
    m_error.clear();
    if (!m_source.isEmpty()) {
        QString error;
        m_item = build(m_source, m_properties, &error);
        if (!m_item) {
            m_error = redactUrls(redactSecrets(error));
            QString panelError;
            m_item = build(QUrl(QString::fromLatin1(kErrorPanel)), {{QStringLiteral("text"), m_error}}, &panelError);
        }
    }
    Q_EMIT loaded();
}

} // namespace brintle
