#include "state/setting_values.h"

#include "state/settings_state.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace brintle {

namespace {

QVariant wholeValue(qint64 v)
{
    return QVariant::fromValue<qint64>(v);
}

const QHash<QString, QVariant> &defaultsByKey()
{
    static const QHash<QString, QVariant> byKey = [] {
        QHash<QString, QVariant> map;
        for (const auto &[key, value] : SettingsState::defaults())
            map.insert(key, value);
        return map;
    }();
    return byKey;
}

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

const SettingsState::Defaults &SettingsState::defaults()
{
    static const Defaults table = {
        {"decoder", QStringLiteral("auto")},
        {"videoOutput", QStringLiteral("auto")},
        {"reminderLead", wholeValue(5)},
        {"fastStart", true},
        {"bufferSecs", wholeValue(20)},
        {"speed", 1.0},
        {"autoResume", true},
        {"pauseOnLeave", false},
        {"marvikTab", true},
        {"marvikUrl", QString()},
        {"watchPage", true},
        {"autoplayNext", true},
        {"creditsNext", true},
        {"aspect", QStringLiteral("auto")},
        {"seekSecs", wholeValue(10)},
        {"skipSecs", wholeValue(90)},
        {"controlsHideSecs", wholeValue(5)},
        {"audioLang", QString()},
        {"subLang", QString()},
        {"subsOn", true},
        {"subSize", 36.0},
        {"subColor", wholeValue(4294967295LL)},
        {"subBg", true},
        {"subBold", false},
        {"subBottom", 48.0},
        {"uiScale", 1.0},
        {"posterSize", 1.0},
        {"startTab", wholeValue(0)},
        {"lastTab", wholeValue(0)},
        {"lastLive", QString()},
        {"lastLiveOpen", false},
        {"language", QStringLiteral("system")},
        {"watchNextRow", true},
        {"startOnBoot", false},
        {"updating", false},
        {"animePage", QStringLiteral("auto")},
        {"tvMode", QStringLiteral("auto")},
        {"tvWidth", wholeValue(1280)},
        {"onboarded", false},
        {"layout", QStringLiteral("marquee")},
        {"bedtime", QStringLiteral("off")},
        {"screensaver", QStringLiteral("auto")},
        {"accentColor", wholeValue(0)},
        {"background", QStringLiteral("layout")},
        {"appIcon", QStringLiteral("crown")},
        {"hideAdult", false},
        {"sortAz", false},
        {"mergeDuplicates", true},
        {"hideDead", false},
        {"livePreview", true},
        {"use24h", true},
        {"guideView", QStringLiteral("compact")},
        {"userAgent", QString()},
        {"tmdbKey", QString()},
        {"osKey", QString()},
        {"osUser", QString()},
        {"osPass", QString()},
        {"realPosters", true},
    };
    return table;
}

const QStringList &SettingsState::overlayKeys()
{
    static const QStringList keys = {"layout",    "accentColor", "background", "uiScale", "posterSize",
                                     "startTab",  "audioLang",   "subLang",    "subsOn",  "subSize",
                                     "subColor",  "subBg",       "subBold",    "subBottom", "hideAdult",
                                     "sortAz",    "use24h",      "mergeDuplicates", "livePreview", "bedtime"};
    return keys;
}

const QStringList &SettingsState::secretKeys()
{
    static const QStringList keys = {"tmdbKey", "osKey", "osUser", "osPass"};
    return keys;
}

const QStringList &SettingsState::deviceKeys()
{
    static const QStringList keys = {"tvMode", "tvWidth", "layout", "videoOutput", "onboarded", "appIcon"};
    return keys;
}

QVariant defaultSetting(const QString &key)
{
    return defaultsByKey().value(key);
}

std::optional<QVariant> coerceSetting(const QString &key, const QVariant &value)
{
    auto it = defaultsByKey().constFind(key);
    if (it == defaultsByKey().constEnd())
        return std::nullopt;
    switch (it->typeId()) {
    case QMetaType::Double:
        if (isInteger(value) || isFloating(value)) {
            const double d = value.toDouble();
            if (std::isfinite(d))
                return QVariant(d);
        }
        return std::nullopt;
    case QMetaType::LongLong:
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
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return std::nullopt;
            return wholeValue(std::llround(d));
        }
        return std::nullopt;
    case QMetaType::Bool:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return std::nullopt;
    default:
        if (value.typeId() == QMetaType::QString)
            return value;
        return std::nullopt;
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
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QStringList parts;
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
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(json.get<std::uint64_t>());
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return qstr(json.get_ref<const std::string &>());
    case Json::value_t::array:
        return QVariantList();
    case Json::value_t::object:
        return QVariantMap();
    default:
        return {};
    }
}

} // namespace brintle
