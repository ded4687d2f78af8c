/*
 * Hosts one screen built from a QML component and fills itself with it. A new component or new
 * properties lead to a queued load, which drops the old item and builds the next. If that fails,
 * the error panel is built in its place with the redacted message.
 */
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

void ScreenPart::setComponent(QQmlComponent *component)
{
    if (component == m_component)
        return;
    m_component = component;
    Q_EMIT componentChanged();
    loadLater();
}

void ScreenPart::setErrorPanel(QQmlComponent *panel)
{
    if (panel == m_errorPanel)
        return;
    m_errorPanel = panel;
    Q_EMIT errorPanelChanged();
}

void ScreenPart::setProperties(const QVariantMap &properties)
{
    if (properties == m_properties)
        return;
    m_properties = properties;
    Q_EMIT propertiesChanged();
    loadLater();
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

// Detached at once so it vanishes from the scene, but deleted later, because the call may come
// from a handler of the item itself.
void ScreenPart::drop()
{
    if (!m_item)
        return;
    m_item->setParentItem(nullptr);
    m_item->deleteLater();
    m_item = nullptr;
}

QQuickItem *ScreenPart::build(QQmlComponent *component, const QVariantMap &properties, QString *error)
{
    QQmlContext *context = qmlContext(this);
    if (!context || !component) {
        *error = QStringLiteral("The screen has no QML engine to build with.");
        return nullptr;
    }
    // A component that is not ready creates nothing; its errorString then supplies the reason
    // below.
    QObject *object = component->isReady() ? component->createWithInitialProperties(properties, context) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        const QString why = component->errorString().trimmed();
        *error = why.isEmpty() ? QStringLiteral("The screen is not a visual item.") : why;
        return nullptr;
    }
    // Keeps the QML engine's garbage collector from deleting the item; drop ends its life instead.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(this);
    item->setSize(size());
    return item;
}

void ScreenPart::loadLater()
{
    // Before completion componentComplete does the first load. Afterwards the flag merges changes:
    // a new component and new properties set in one go build the screen once.
    if (!isComponentComplete() || m_loadPending)
        return;
    m_loadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // load clears the flag, so a queued call that was overtaken does nothing.
            if (m_loadPending)
                load();
        },
        Qt::QueuedConnection);
}

void ScreenPart::load()
{
    m_loadPending = false;
    drop();
    m_error.clear();
    if (m_component) {
        QString error;
        m_item = build(m_component, m_properties, &error);
        if (!m_item) {
            // The message may quote addresses or secrets, so it is redacted before it is stored or
            // shown.
            m_error = redactUrls(redactSecrets(error));
            QString panelError;
            // Without a usable panel m_item stays null, and m_error still holds the first failure,
            // not the panel's.
            m_item = build(m_errorPanel, {{QStringLiteral("text"), m_error}}, &panelError);
        }
    }
    Q_EMIT loaded();
}

} // namespace brintle
