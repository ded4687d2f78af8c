#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace brintle {

class UiEngine;
class MethodChannel;

// What one platform plug-in gets when it registers: its key, the engine's channels and a
// place to publish the service object the library looks up by kind.
class PluginRegistrar final
{
public:
    PluginRegistrar(QString key, UiEngine *engine);

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] UiEngine *engine() const { return m_engine; }
    MethodChannel *channel(const QString &name);

    // Publishes the implementation of a plug-in kind. T names the interface and carries
    // `static constexpr const char *kKind`.
    template<typename T>
    void provide(std::shared_ptr<T> service);

private:
    QString m_key;
    UiEngine *m_engine;
};

class PluginRegistry final
{
public:
    explicit PluginRegistry(UiEngine *engine);

    // One registrar per key, created on first request; keys are remembered in request order.
    PluginRegistrar *registrarFor(const QString &key);
    [[nodiscard]] QStringList registrarKeys() const { return m_order; }

    // The service published for interface T, or null when no plug-in provides that kind.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> find() const
    {
        auto it = m_services.constFind(QString::fromLatin1(T::kKind));
        if (it == m_services.constEnd())
            return {};
        return std::static_pointer_cast<T>(it.value());
    }

    void publish(const QString &kind, std::shared_ptr<void> service);
    [[nodiscard]] QStringList providedKinds() const { return m_services.keys(); }

private:
    UiEngine *m_engine;
    QStringList m_order;
    QHash<QString, std::shared_ptr<PluginRegistrar>> m_registrars;
    QHash<QString, std::shared_ptr<void>> m_services;
};

} // namespace brintle
