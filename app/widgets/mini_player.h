#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// What the mini player shares with the whole program. `navigatorKey` is the root's route
// stack, so that code without a screen of its own can push one.
class MiniPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *navigatorKey READ navigatorKey WRITE setNavigatorKey NOTIFY navigatorKeyChanged FINAL)

public:
    [[nodiscard]] static MiniPlayer *instance();
    static MiniPlayer *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QQuickItem *navigatorKey() const { return m_navigator; }
    void setNavigatorKey(QQuickItem *navigator);

Q_SIGNALS:
    void navigatorKeyChanged();

private:
    MiniPlayer() = default;
    QPointer<QQuickItem> m_navigator;
};

} // namespace brintle
