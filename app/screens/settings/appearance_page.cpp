/*
 * Supplies the appearance page with fixed lists of choices and with a few texts that follow the
 * settings. A row's choice goes through store into the settings object, whose changed signal is
 * passed on so that the page reads its values again. The Marvik address takes a longer way: a
 * dialog is awaited, its text is checked, and only then does it reach store. Everything but the
 * option lists depends on m_settings, which may be null.
 */
#include "screens/settings/appearance_page.h"

#include "controls/ask_text.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/companion/marvik.h"
#include "services/diagnostics/detach.h"
#include "state/settings_state.h"
#include "widgets/screensaver.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <initializer_list>
#include <type_traits>
#include <utility>

Q_LOGGING_CATEGORY(lcAppearancePage, "brintle.settings.appearance")

namespace brintle {

namespace {

// Builds one map per row, with T deciding the type held in the value. Text becomes a QString and
// numbers keep their own type, so options<double> with {0.85, "Small"} gives value 0.85 as a
// double and label "Small". T must be named in the call, as it cannot be deduced from nested
// braces.
template<typename T>
QVariantList options(std::initializer_list<std::pair<T, const char *>> rows)
{
    QVariantList out;
    for (const auto &[value, label] : rows) {
        QVariant stored;
        if constexpr (std::is_same_v<T, const char *>)
            stored = QString::fromUtf8(value);
        else
            stored = value;
        out.append(QVariantMap{{QStringLiteral("value"), stored}, {QStringLiteral("label"), QString::fromUtf8(label)}});
    }
    return out;
}

} // namespace

QString tvModeSubtitle(bool deviceIsTv)
{
    return QStringLiteral("A fixed-size screen layout, a bold focus outline, safe screen margins and Back-to-Home. ")
        + (deviceIsTv ? QStringLiteral("This device was detected as a TV.")
                      : QStringLiteral("Auto turns on for Android TV, Google TV and Fire TV."));
}

AppearancePageModel::AppearancePageModel(QObject *parent) : QObject(parent)
{
    // marvikSubtitle can hold a translated text, so a change of language has to make the page read
    // it again.
    connect(L10n::instance(), &L10n::changed, this, &AppearancePageModel::changed);
}

void AppearancePageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Drops the link to the old settings first, or their changes would still refresh this page.
    disconnect(m_watch);
    m_settings = settings;
    if (settings)
        m_watch = connect(settings, &SettingsState::changed, this, &AppearancePageModel::changed);
    Q_EMIT settingsChanged();
    Q_EMIT changed();
}

QVariantList AppearancePageModel::languageOptions()
{
    // The device's own language comes first under the value "system"; the rest follow in the order
    // of AppLanguage::all() with their codes as values.
    QVariantList out = options<const char *>({{"system", "Device language"}});
    for (const AppLanguage &language : AppLanguage::all())
        out.append(QVariantMap{{QStringLiteral("value"), language.code}, {QStringLiteral("label"), language.name}});
    return out;
}

QVariantList AppearancePageModel::screensaverOptions()
{
    // The minutes are text, not numbers, because they share one setting with "auto" and "off": ten
    // minutes is stored as "10".
    return options<const char *>({{"auto", "Auto"},
                                  {"off", "Off"},
                                  {"2", "2 min"},
                                  {"5", "5 min"},
                                  {"10", "10 min"},
                                  {"20", "20 min"},
                                  {"30", "30 min"}});
}

QVariantList AppearancePageModel::bedtimeOptions()
{
    // The value is a 24-hour time and the label its 12-hour form, so "6 PM" stores "18:00".
    return options<const char *>(
        {{"off", "Off"}, {"18:00", "6 PM"}, {"19:00", "7 PM"}, {"20:00", "8 PM"}, {"21:00", "9 PM"}});
}

QVariantList AppearancePageModel::textSizeOptions()
{
    // These steps differ from the poster sizes: "Large" is 1.15 here and 1.25 there.
    return options<double>({{0.85, "Small"}, {1.0, "Normal"}, {1.15, "Large"}, {1.3, "Extra large"}});
}

QVariantList AppearancePageModel::posterSizeOptions()
{
    return options<double>({{0.85, "Compact"}, {1.0, "Normal"}, {1.25, "Large"}});
}

QVariantList AppearancePageModel::tvModeOptions()
{
    return options<const char *>({{"auto", "Auto"}, {"on", "On"}, {"off", "Off"}});
}

QVariantList AppearancePageModel::tvZoomOptions()
{
    // The labels run against the numbers: 1120 is "Larger" and 1600 is "Smallest".
    return options<int>({{1120, "Larger"}, {1280, "Standard"}, {1440, "Smaller"}, {1600, "Smallest"}});
}

// The value -1 names no tab, since those offered start at 0. Number 6 is not among the choices.
QVariantList AppearancePageModel::startOptions()
{
    // Shell tab numbers; the order is the order shown, so Anime (7) comes before Search (5).
    return options<int>({{-1, "Where I left off"},
                         {0, "Home"},
                         {1, "Live TV"},
                         {2, "Guide"},
                         {3, "Movies"},
                         {4, "Series"},
                         {7, "Anime"},
                         {5, "Search"}});
}

QVariantList AppearancePageModel::animeOptions()
{
    return options<const char *>({{"auto", "Auto"}, {"on", "Always"}, {"off", "Hidden"}});
}

QString AppearancePageModel::tvModeSubtitle() const
{
    // The namespace is needed: a plain call would find this method, which takes no argument, and
    // not compile. Without settings the device counts as no TV.
    return brintle::tvModeSubtitle(m_settings && m_settings->deviceIsTv());
}

bool AppearancePageModel::marvikShown() const
{
    return m_settings && m_settings->marvikTab();
}

QString AppearancePageModel::marvikSubtitle() const
{
    const QString stored = m_settings ? m_settings->marvikUrl() : QString();
    return stored.isEmpty() ? brintle::tr(QStringLiteral("The project's own Marvik")) : stored;
}

void AppearancePageModel::store(const QString &key, const QVariant &value)
{
    if (!m_settings)
        return;
    // trySet answers with an error text; an empty one means the value was accepted.
    const QString error = m_settings->trySet(key, value);
    if (!error.isEmpty())
        qCWarning(lcAppearancePage) << error;
}

void AppearancePageModel::previewScreensaver()
{
    Screensaver::instance()->showPreview();
}

void AppearancePageModel::askMarvikAddress(QQuickItem *context)
{
    detach(editMarvikAddress(context), QStringLiteral("Marvik address"));
}

QCoro::Task<> AppearancePageModel::editMarvikAddress(QQuickItem *context)
{
    if (!m_settings)
        co_return;
    // The page, its settings and the item can all be destroyed while the dialog is open, so they
    // are tested again after the wait.
    const QPointer<AppearancePageModel> self = this;
    const QPointer<QQuickItem> shown = context;
    TextAsk ask;
    ask.title = brintle::tr(QStringLiteral("Marvik address"));
    ask.initial = m_settings->marvikUrl();
    ask.hint = brintle::tr(QStringLiteral("Leave empty for the project's own. It must start with https://."));
    ask.enterSaves = false;
    auto asking = askText(context, std::move(ask));
    // No value means the dialog was cancelled, while an empty string is a real answer that goes on
    // to be stored.
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !self->m_settings || !typed)
        co_return;
    // Empty text skips the address check because it is the stored form of "the project's own", as
    // marvikSubtitle reads it. A refused address leaves the old one in place.
    if (!typed->isEmpty() && !marvikAddress(*typed)) {
        if (shown)
            toast(shown, brintle::tr(QStringLiteral("That is not a usable address. Use https://...")));
        co_return;
    }
    self->store(QStringLiteral("marvikUrl"), *typed);
}

} // namespace brintle
