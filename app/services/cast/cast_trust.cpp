/*
 * Remembers, in the preferences store, which certificate each cast device showed first and which
 * devices the user agreed to send streams to. Every call reads the stored value afresh and writes
 * the whole value back when it changes, so no copy in memory can fall out of step. Pins are a JSON
 * object from device name to hex digest; consents are a plain list of names.
 */
#include "services/cast/cast_trust.h"

#include "engine/plugins/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <exception>

namespace brintle {

namespace {

const QString kPins = QStringLiteral("castPins");
const QString kConsent = QStringLiteral("castConsent");

QJsonObject pinsOf(const PreferencesStore &prefs)
{
    try {
        const std::optional<QString> text = prefs.getString(kPins);
        // Text that is not a JSON object also ends as an empty object, because fromJson then gives
        // a document without one.
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    } catch (const std::exception &) {
        return {};
    }
}

QStringList consentOf(const PreferencesStore &prefs)
{
    try {
        return prefs.getStringList(kConsent).value_or(QStringList());
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

// The store is used without a null check, so it must exist.
CastTrust::CastTrust(std::shared_ptr<PreferencesStore> prefs) : m_prefs(std::move(prefs)) {}

CastTrust::Pin CastTrust::check(const QString &device, const QByteArray &digest)
{
    // The whole object is loaded because it is written back whole: the pins of other devices have
    // to be carried along.
    QJsonObject pins = pinsOf(*m_prefs);
    const QString hex = QString::fromLatin1(digest.toHex());
    const QJsonValue pinned = pins.value(device);
    // A value that is not text, or is empty, counts as no pin. Otherwise the hex forms are
    // compared, for example "ab01" for the bytes AB 01, and nothing is written whether they match
    // or differ.
    if (pinned.isString() && !pinned.toString().isEmpty())
        return pinned.toString() == hex ? Pin::known : Pin::changed;
    pins.insert(device, hex);
    m_prefs->setString(kPins, QString::fromUtf8(QJsonDocument(pins).toJson(QJsonDocument::Compact)));
    return Pin::first;
}

bool CastTrust::consented(const QString &device) const
{
    return consentOf(*m_prefs).contains(device);
}

void CastTrust::consent(const QString &device)
{
    QStringList devices = consentOf(*m_prefs);
    // Agreeing twice neither adds a second entry nor writes to the store.
    if (devices.contains(device))
        return;
    devices.append(device);
    m_prefs->setStringList(kConsent, devices);
}

} // namespace brintle
