#pragma once

#include "method_channel.h"
#include "plugin_registry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

#include <QQuickItem>
#include <QQuickWindow>

class QQmlApplicationEngine;

namespace brintle {

// The UI engine the host creates: owns the QML engine, the plug-in registry and the
// named method channels. The library reaches it through instance() once the host made it.
class UiEngine final : public QObject
{
    Q_OBJECT
public:
    explicit UiEngine(QObject *parent = nullptr);
    ~UiEngine() override;

    static UiEngine *instance();

    [[nodiscard]] QQmlApplicationEngine *qmlEngine() const { return m_qml.get(); }
    PluginRegistry &plugins() { return m_plugins; }

    // The channel with this name, created on first use; it lives as long as the engine.
    MethodChannel *channel(const QString &name);

    void setWindow(QQuickWindow *window);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    // Replaces the window's content with a new instance of the QML type `type` of `module`.
    // Answers null and logs the QML errors when the component fails to load.
    QQuickItem *showRoot(const QString &module, const QString &type, const QVariantMap &properties = {});
    [[nodiscard]] QQuickItem *root() const { return m_root; }

Q_SIGNALS:
    void rootChanged();

private:
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    PluginRegistry m_plugins;
    QHash<QString, MethodChannel *> m_channels;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
};

template<typename T>
void PluginRegistrar::provide(std::shared_ptr<T> service)
{
    m_engine->plugins().publish(QString::fromLatin1(T::kKind), std::static_pointer_cast<void>(std::move(service)));
}

} // namespace brintle
