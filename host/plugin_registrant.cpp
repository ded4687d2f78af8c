/*
 * Walks a fixed table of plug-in entries and, for each available one, takes a registrar from the
 * registry and hands it to that entry's function, which may publish a service. The keys gathered
 * on the way become the answer.
 */
#include "plugin_registrant.h"

#include "engine/plugin_registry.h"
#include "platform/avahi_dns_sd.h"
#include "platform/basic_plugins.h"
#include "platform/desktop_notifications.h"
#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "platform/screensaver_inhibit.h"

#include <array>

namespace brintle {

namespace {

// registerWith is called without a null test, so an entry may hold null only while available is
// false.
struct PluginEntry {
    const char *key;
    bool available;
    void (*registerWith)(PluginRegistrar *); // null: a registrar is taken, nothing registers
};

void takeRegistrarOnly(PluginRegistrar *) {}

// The order is fixed: later plug-ins may rely on earlier ones being present.
const std::array<PluginEntry, 13> kPlugins{{
    {"dns_sd", true, &registerDnsSd},
    {"local_notifications", true, &registerLocalNotifications},
    {"secure_key_store", true, &registerSecureKeyStore},
    {"video_engine_libs", true, &takeRegistrarOnly},
    {"video_output", false, nullptr},
    {"package_info", true, &registerPackageInfo},
    {"preferences_store", true, &registerPreferencesStore},
    {"speech_recognition", false, nullptr},
    {"sqlite", false, nullptr},
    {"url_launcher", true, &registerUrlLauncher},
    {"output_volume", true, &registerOutputVolume},
    {"wake_lock", true, &registerWakeLock},
    {"web_view", false, nullptr},
}};

} // namespace

QStringList registerGeneratedPlugins(PluginRegistry &registry)
{
    QStringList registered;
    for (const PluginEntry &entry : kPlugins) {
        if (!entry.available)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        // The key is listed whether or not the function publishes anything: the table gives nine
        // keys, with video_engine_libs as the fourth.
        entry.registerWith(registry.registrarFor(key));
        registered.append(key);
    }
    return registered;
}

} // namespace brintle
