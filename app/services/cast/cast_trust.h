#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace brintle {

class PreferencesStore;

// What this device knows of the receivers it cast to: each one's certificate, pinned on the first
// connection by the device's service name, and whether the user agreed to send it stream
// addresses that carry the provider login. Kept in the preferences of this device only.
class CastTrust
{
public:
    enum class Pin {
        first,   // never seen: pinned now
        known,   // the pinned certificate
        changed, // another certificate than the pinned one: refused, the pin stays
    };

    explicit CastTrust(std::shared_ptr<PreferencesStore> prefs);

    // `digest`: the SHA-256 of the certificate the receiver presented.
    [[nodiscard]] Pin check(const QString &device, const QByteArray &digest);
    [[nodiscard]] bool consented(const QString &device) const;
    void consent(const QString &device);

private:
    std::shared_ptr<PreferencesStore> m_prefs;
};

} // namespace brintle
