/*
 * Answers lookups over the setting table: a setting's default as a variant, its entry by key, and
 * the keys carrying one flag. The index and key lists are built from the table on first use and
 * then kept, so a new table entry shows up in them without changes here.
 */
#include "models/setting_keys.h"

#include <QHash>

namespace brintle {

QVariant SettingInfo::fallback() const
{
    switch (kind) {
    case SettingKind::flag:
        return flagFallback;
    case SettingKind::whole:
        // The explicit qint64 keeps the variant's type the same for int settings such as
        // bufferSecs.
        return QVariant::fromValue<qint64>(wholeFallback);
    case SettingKind::number:
        return numberFallback;
    case SettingKind::text:
        break;
    }
    // An empty default is QString(), so isNull() holds for a text setting left at its default.
    return *textFallback ? QString::fromLatin1(textFallback) : QString();
}

const SettingInfo *findSetting(const QString &key)
{
    static const QHash<QString, const SettingInfo *> byKey = [] {
        QHash<QString, const SettingInfo *> map;
        for (const SettingInfo &info : kSettingTable)
            map.insert(QString::fromLatin1(info.key), &info);
        return map;
    }();
    // An unknown key gives the default pointer, null. Found entries point into the constant table
    // and stay valid for the whole run.
    return byKey.value(key);
}

const QStringList &settingKeysWith(SettingScope flag)
{
    static const auto collect = [](SettingScope wanted) {
        QStringList keys;
        for (const SettingInfo &info : kSettingTable)
            if (info.has(wanted))
                keys.append(QString::fromLatin1(info.key));
        return keys;
    };
    static const QStringList perProfile = collect(kPerProfile);
    static const QStringList secret = collect(kSecret);
    static const QStringList device = collect(kDevice);
    static const QStringList keychain = collect(kKeychain);
    static const QStringList keptOnRestore = collect(kKeptOnRestore);
    // Matches single flags only: a combination such as kDevice | kKeptOnRestore, cast to the enum,
    // would reach the empty list, as kShared does. A new flag needs both a list and a case.
    switch (flag) {
    case kPerProfile:
        return perProfile;
    case kSecret:
        return secret;
    case kDevice:
        return device;
    case kKeychain:
        return keychain;
    case kKeptOnRestore:
        return keptOnRestore;
    case kShared:
        break;
    }
    static const QStringList none;
    return none;
}

} // namespace brintle
