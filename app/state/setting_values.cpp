/*
 * Moves setting values between QVariant, the preferences store and JSON, and fits a given value to
 * the kind its setting has. settingFromJson keeps close to the JSON type and leaves the judging to
 * coerceSetting, whose results are a bool, a qint64, a double or a QString. Those four types are
 * what settingToJson can write. An unknown key or an unfit value gives an empty optional, not the
 * default.
 */
#include "state/setting_values.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "models/setting_keys.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <limits>

namespace brintle {

namespace {

// A qint64 is held as QMetaType::LongLong, the one integer type that settingToJson writes out.
QVariant wholeValue(qint64 v)
{
    return QVariant::fromValue<qint64>(v);
}

// Booleans are left out, so true does not pass as the number 1.
bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

} // namespace

bool sameSettingValue(const QVariant &current, const QVariant &option)
{
    const auto isNumber = [](const QVariant &v) { return isInteger(v) || isFloating(v); };
    // The whole number 2 matches an offered 2.0, since both are compared as doubles.
    if (isNumber(option))
        return isNumber(current) && current.toDouble() == option.toDouble();
    return current.typeId() == option.typeId() && current == option;
}

QVariant defaultSetting(const QString &key)
{
    const SettingInfo *info = findSetting(key);
    return info ? info->fallback() : QVariant();
}

std::optional<QVariant> coerceSetting(const QString &key, const QVariant &value)
{
    const SettingInfo *info = findSetting(key);
    if (!info)
        return std::nullopt;
    switch (info->kind) {
    case SettingKind::number:
        // A whole number is taken as well, so 2 becomes 2.0; infinity and NaN are refused.
        if (isInteger(value) || isFloating(value)) {
            const double d = value.toDouble();
            if (std::isfinite(d))
                return QVariant(d);
        }
        return std::nullopt;
    case SettingKind::whole:
        // Handled apart from the other integers, because the upper half of the unsigned range has
        // no qint64: 9223372036854775808 would turn negative.
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
            const auto u = value.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return wholeValue(static_cast<qint64>(u));
        }
        if (isInteger(value))
            return wholeValue(value.toLongLong());
        if (isFloating(value)) {
            // std::llround rounds halves away from zero; out of range it has no answer.
            const double d = value.toDouble();
            // The bound lies just under 2^63, about 9.223e18, so the rounded result fits a qint64.
            // 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return std::nullopt;
            return wholeValue(std::llround(d));
        }
        return std::nullopt;
    case SettingKind::flag:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return std::nullopt;
    case SettingKind::text:
        if (value.typeId() == QMetaType::QString)
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QVariant> readSetting(const PreferencesStore &prefs, const SettingInfo &info)
{
    const QString key = QString::fromLatin1(info.key);
    // A setting that is not stored stays an empty optional; the default is not filled in here.
    auto wrap = [](const auto &stored) -> std::optional<QVariant> {
        if (stored)
            return QVariant::fromValue(*stored);
        return std::nullopt;
    };
    switch (info.kind) {
    case SettingKind::flag:
        return wrap(prefs.getBool(key));
    case SettingKind::whole:
        return wrap(prefs.getInt(key));
    case SettingKind::number:
        return wrap(prefs.getDouble(key));
    case SettingKind::text:
        break;
    }
    return wrap(prefs.getString(key));
}

// The value should already have the setting's kind, as coerceSetting returns it. The conversions
// below report no failure: the text "abc" given for a whole-number setting would be stored as 0.
void writeSetting(PreferencesStore &prefs, const SettingInfo &info, const QVariant &value)
{
    const QString key = QString::fromLatin1(info.key);
    switch (info.kind) {
    case SettingKind::flag:
        prefs.setBool(key, value.toBool());
        return;
    case SettingKind::whole:
        prefs.setInt(key, value.toLongLong());
        return;
    case SettingKind::number:
        prefs.setDouble(key, value.toDouble());
        return;
    case SettingKind::text:
        prefs.setString(key, value.toString());
        return;
    }
}

QString settingText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isFloating(value)) {
        const double d = value.toDouble();
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // The shortest form of 2.0 is "2", so ".0" is added to tell it from a whole number. 7.6
        // and 1e+20 stay as they are, and so do inf and nan, which the finite test keeps out.
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QStringList parts;
        // Elements go through this same function, so a list of 1, 2.0 and an invalid value reads
        // [1, 2.0, null].
        for (const QVariant &element : value.toList())
            parts.append(settingText(element));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + settingText(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return value.toString();
}

Json settingToJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return utf8(value.toString());
    // Other types, a plain int among them, become null.
    default:
        return nullptr;
    }
}

QVariant settingFromJson(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(json.get<std::int64_t>());
    // The JSON parser marks integers without a minus sign as unsigned, so 5 arrives here. It stays
    // unsigned, and for a whole-number setting coerceSetting makes it a qint64 or refuses it as
    // too large.
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(json.get<std::uint64_t>());
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return qstr(json.get_ref<const std::string &>());
    // The elements are dropped: the list type alone makes coerceSetting refuse the value for every
    // kind.
    case Json::value_t::array:
        return QVariantList();
    case Json::value_t::object:
        return QVariantMap();
    default:
        return {};
    }
}

} // namespace brintle
