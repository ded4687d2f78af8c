/*
 * Creates one registrar per plug-in key on first request and keeps the published services by kind.
 */
#include "plugin_registry.h"

#include "ui_engine.h"

namespace brintle {

PluginRegistrar::PluginRegistrar(QString key, UiEngine *engine) : m_key(std::move(key)), m_engine(engine) {}

MethodChannel *PluginRegistrar::channel(const QString &name)
{
    return m_engine->channel(name);
}

PluginRegistry::PluginRegistry(UiEngine *engine) : m_engine(engine) {}

PluginRegistrar *PluginRegistry::registrarFor(const QString &key)
{
    // A new key gets a null slot, which marks the registrar as not yet made.
    auto &slot = m_registrars[key];
    if (!slot) {
        slot = std::make_shared<PluginRegistrar>(key, m_engine);
        m_order.append(key);
    }
    return slot.get();
}

void PluginRegistry::publish(const QString &kind, std::shared_ptr<void> service)
{
    // Replaces a service already published under this kind.
    m_services.emplace(kind, std::move(service));
}

} // namespace brintle
