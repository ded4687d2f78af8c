#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <string_view>
#include <type_traits>

namespace brintle {

// How a setting's value is held in memory and in the preferences; whole numbers are 64-bit.
enum class SettingKind { flag, whole, number, text };

// Where a setting belongs besides the shared values; the flags combine.
enum SettingScope : unsigned {
    kShared = 0,
    kPerProfile = 1U << 0, // in the overlay of a profile that keeps its own settings
    kSecret = 1U << 1,     // left out of backups
    kDevice = 1U << 2,     // belongs to this device (its screen, decoder, last place): never synced
    kKeychain = 1U << 3,   // held by the secure key store, never by the preferences
    // Restoring a backup leaves it alone: what makes this device this device (TV mode and width,
    // layout, video output, onboarding, dock icon). Every one also belongs to the device.
    kKeptOnRestore = 1U << 4,
};

// For each getter type: the kind it is stored with and the type its default is written in.
template<typename T>
struct SettingType;
template<>
struct SettingType<bool> {
    using Fallback = bool;
    static constexpr SettingKind kind = SettingKind::flag;
};
template<>
struct SettingType<int> {
    using Fallback = qint64;
    static constexpr SettingKind kind = SettingKind::whole;
};
template<>
struct SettingType<qint64> {
    using Fallback = qint64;
    static constexpr SettingKind kind = SettingKind::whole;
};
template<>
struct SettingType<double> {
    using Fallback = double;
    static constexpr SettingKind kind = SettingKind::number;
};
template<>
struct SettingType<QString> {
    using Fallback = const char *;
    static constexpr SettingKind kind = SettingKind::text;
};

// One setting, typed by what its getter returns: `SettingsState::get(setting::bufferSecs)` is an int.
template<typename T>
struct Setting {
    const char *key;
    typename SettingType<T>::Fallback fallback;
    unsigned scope = kShared;
};

// A stored value as the type a setting's getter returns.
template<typename T>
[[nodiscard]] T settingAs(const QVariant &v)
{
    if constexpr (std::is_same_v<T, bool>)
        return v.toBool();
    else if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(v.toLongLong());
    else if constexpr (std::is_same_v<T, qint64>)
        return v.toLongLong();
    else if constexpr (std::is_same_v<T, double>)
        return v.toDouble();
    else
        return v.toString();
}

// The settings in their fixed order (the order of the backup map), each key spelt only here.
namespace setting {
inline constexpr Setting<QString> decoder{"decoder", "auto", kDevice};
inline constexpr Setting<QString> videoOutput{"videoOutput", "auto", kDevice | kKeptOnRestore};
inline constexpr Setting<int> reminderLead{"reminderLead", 5}; // minutes before a programme
inline constexpr Setting<bool> fastStart{"fastStart", true, kDevice};
inline constexpr Setting<int> bufferSecs{"bufferSecs", 20, kDevice};
inline constexpr Setting<double> speed{"speed", 1.0};
inline constexpr Setting<bool> autoResume{"autoResume", true};
inline constexpr Setting<bool> pauseOnLeave{"pauseOnLeave", false};
inline constexpr Setting<bool> marvikTab{"marvikTab", true}; // the Marvik companion tab
inline constexpr Setting<QString> marvikUrl{"marvikUrl", ""};
inline constexpr Setting<bool> watchPage{"watchPage", true};
inline constexpr Setting<bool> autoplayNext{"autoplayNext", true};
inline constexpr Setting<bool> creditsNext{"creditsNext", true};
inline constexpr Setting<QString> aspect{"aspect", "auto"};
inline constexpr Setting<int> seekSecs{"seekSecs", 10};
inline constexpr Setting<int> skipSecs{"skipSecs", 90};
inline constexpr Setting<int> controlsHideSecs{"controlsHideSecs", 5};
inline constexpr Setting<QString> audioLang{"audioLang", "", kPerProfile};
inline constexpr Setting<QString> subLang{"subLang", "", kPerProfile};
inline constexpr Setting<bool> subsOn{"subsOn", true, kPerProfile};
inline constexpr Setting<double> subSize{"subSize", 36.0, kPerProfile};
inline constexpr Setting<qint64> subColor{"subColor", 0xFFFFFFFF, kPerProfile}; // ARGB
inline constexpr Setting<bool> subBg{"subBg", true, kPerProfile};               // subtitles on a dark box
inline constexpr Setting<bool> subBold{"subBold", false, kPerProfile};
inline constexpr Setting<double> subBottom{"subBottom", 48.0, kPerProfile};
inline constexpr Setting<double> uiScale{"uiScale", 1.0, kPerProfile | kDevice};
inline constexpr Setting<double> posterSize{"posterSize", 1.0, kPerProfile | kDevice};
inline constexpr Setting<int> startTab{"startTab", 0, kPerProfile};
inline constexpr Setting<int> lastTab{"lastTab", 0, kDevice};
inline constexpr Setting<QString> lastLive{"lastLive", "", kDevice};
inline constexpr Setting<bool> lastLiveOpen{"lastLiveOpen", false, kDevice};
inline constexpr Setting<QString> language{"language", "system"};
inline constexpr Setting<bool> watchNextRow{"watchNextRow", true, kDevice};
inline constexpr Setting<bool> startOnBoot{"startOnBoot", false, kDevice}; // carried in backups, read by nothing
inline constexpr Setting<bool> updating{"updating", false, kDevice};       // an Android flag; written by nothing
inline constexpr Setting<QString> animePage{"animePage", "auto"};
inline constexpr Setting<QString> tvMode{"tvMode", "auto", kDevice | kKeptOnRestore};
inline constexpr Setting<int> tvWidth{"tvWidth", 1280, kDevice | kKeptOnRestore};
inline constexpr Setting<bool> onboarded{"onboarded", false, kDevice | kKeptOnRestore};
inline constexpr Setting<QString> layout{"layout", "marquee", kPerProfile | kDevice | kKeptOnRestore};
inline constexpr Setting<QString> bedtime{"bedtime", "off", kPerProfile};
inline constexpr Setting<QString> screensaver{"screensaver", "auto", kDevice};
inline constexpr Setting<qint64> accentColor{"accentColor", 0, kPerProfile}; // ARGB; 0: the layout's own
inline constexpr Setting<QString> background{"background", "layout", kPerProfile};
inline constexpr Setting<QString> appIcon{"appIcon", "crown", kDevice | kKeptOnRestore};
inline constexpr Setting<bool> hideAdult{"hideAdult", false, kPerProfile};
inline constexpr Setting<bool> sortAz{"sortAz", false, kPerProfile};
inline constexpr Setting<bool> mergeDuplicates{"mergeDuplicates", true, kPerProfile};
inline constexpr Setting<bool> hideDead{"hideDead", false};
inline constexpr Setting<bool> livePreview{"livePreview", true, kPerProfile};
inline constexpr Setting<bool> use24h{"use24h", true, kPerProfile};
inline constexpr Setting<QString> guideView{"guideView", "compact"};
inline constexpr Setting<QString> userAgent{"userAgent", ""};
inline constexpr Setting<QString> tmdbKey{"tmdbKey", "", kSecret};
// os*: the user's API key, account name and password at the subtitle search web service.
inline constexpr Setting<QString> osKey{"osKey", "", kSecret};
inline constexpr Setting<QString> osUser{"osUser", "", kSecret};
inline constexpr Setting<QString> osPass{"osPass", "", kSecret | kDevice | kKeychain};
inline constexpr Setting<bool> realPosters{"realPosters", true};
} // namespace setting

// A setting whatever its type, for the code that walks all of them.
struct SettingInfo {
    const char *key;
    SettingKind kind;
    unsigned scope;
    bool flagFallback = false;
    qint64 wholeFallback = 0;
    double numberFallback = 0;
    const char *textFallback = "";

    template<typename T>
    constexpr SettingInfo(const Setting<T> &s) // NOLINT(google-explicit-constructor): the table lists settings
        : key(s.key), kind(SettingType<T>::kind), scope(s.scope)
    {
        if constexpr (SettingType<T>::kind == SettingKind::flag)
            flagFallback = s.fallback;
        else if constexpr (SettingType<T>::kind == SettingKind::whole)
            wholeFallback = s.fallback;
        else if constexpr (SettingType<T>::kind == SettingKind::number)
            numberFallback = s.fallback;
        else
            textFallback = s.fallback;
    }

    [[nodiscard]] constexpr bool has(SettingScope flag) const { return (scope & flag) != 0; }
    // The default with the kind of the setting: bool, qint64, double or QString.
    [[nodiscard]] QVariant fallback() const;
};

// Every setting above, in the same order. A setting added above goes here too and the count
// goes up by one: an entry too few or too many does not compile.
inline constexpr std::array<SettingInfo, 58> kSettingTable{
    setting::decoder,          setting::videoOutput, setting::reminderLead, setting::fastStart,
    setting::bufferSecs,       setting::speed,       setting::autoResume,   setting::pauseOnLeave,
    setting::marvikTab,        setting::marvikUrl,   setting::watchPage,    setting::autoplayNext,
    setting::creditsNext,      setting::aspect,      setting::seekSecs,     setting::skipSecs,
    setting::controlsHideSecs, setting::audioLang,   setting::subLang,      setting::subsOn,
    setting::subSize,          setting::subColor,    setting::subBg,        setting::subBold,
    setting::subBottom,        setting::uiScale,     setting::posterSize,   setting::startTab,
    setting::lastTab,          setting::lastLive,    setting::lastLiveOpen, setting::language,
    setting::watchNextRow,     setting::startOnBoot, setting::updating,     setting::animePage,
    setting::tvMode,           setting::tvWidth,     setting::onboarded,    setting::layout,
    setting::bedtime,          setting::screensaver, setting::accentColor,  setting::background,
    setting::appIcon,          setting::hideAdult,   setting::sortAz,       setting::mergeDuplicates,
    setting::hideDead,         setting::livePreview, setting::use24h,       setting::guideView,
    setting::userAgent,        setting::tmdbKey,     setting::osKey,        setting::osUser,
    setting::osPass,           setting::realPosters,
};

namespace detail {
constexpr bool keysAreUnique()
{
    for (std::size_t i = 0; i < kSettingTable.size(); ++i)
        for (std::size_t j = i + 1; j < kSettingTable.size(); ++j)
            if (std::string_view(kSettingTable[i].key) == kSettingTable[j].key)
                return false;
    return true;
}
} // namespace detail
static_assert(detail::keysAreUnique(), "a setting is listed twice");
namespace detail {
constexpr bool restoreKeepsOnlyDeviceSettings()
{
    for (const SettingInfo &info : kSettingTable)
        if (info.has(kKeptOnRestore) && !info.has(kDevice))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::restoreKeepsOnlyDeviceSettings(), "a setting a restore leaves alone belongs to the device");

// The entry of a key; null for a key that names no setting.
[[nodiscard]] const SettingInfo *findSetting(const QString &key);
// The keys of the settings that have one flag, in table order.
[[nodiscard]] const QStringList &settingKeysWith(SettingScope flag);

} // namespace brintle
