/*
 * Passes the switches of a settings page through to a shared SettingsState and keeps no copy of
 * their values. A write goes to the state by key, and the state's changed signal comes back as the
 * model's own, which makes bound views read the getters again. Without a state every switch reads
 * false and writes are refused; without a navigator the two open calls do nothing.
 */
#include "screens/settings/library_page.h"

#include "navigation/navigator.h"
#include "state/settings_state.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLibraryPage, "brintle.settings.library")

namespace brintle {

namespace {

// The keys setSwitch lets through. A new switch has to be listed here too, or its writes are only
// logged.
const QStringList kSwitches{QStringLiteral("hideAdult"), QStringLiteral("mergeDuplicates"), QStringLiteral("sortAz"),
                            QStringLiteral("use24h")};

} // namespace

QString clockSubtitle(bool use24h)
{
    return use24h ? QStringLiteral("Times like 18:30") : QStringLiteral("Times like 6:30 PM");
}

LibraryPageModel::LibraryPageModel(QObject *parent) : QObject(parent) {}

void LibraryPageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Otherwise a replaced state that lives on would still trigger changed here.
    disconnect(m_watch);
    m_settings = settings;
    if (settings)
        m_watch = connect(settings, &SettingsState::changed, this, &LibraryPageModel::changed);
    Q_EMIT settingsChanged();
    Q_EMIT changed();
}

void LibraryPageModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

bool LibraryPageModel::hideAdult() const
{
    return m_settings && m_settings->hideAdult();
}

bool LibraryPageModel::mergeDuplicates() const
{
    return m_settings && m_settings->mergeDuplicates();
}

bool LibraryPageModel::sortAz() const
{
    return m_settings && m_settings->sortAz();
}

bool LibraryPageModel::use24h() const
{
    return m_settings && m_settings->use24h();
}

void LibraryPageModel::setSwitch(const QString &key, bool on)
{
    if (!m_settings || !kSwitches.contains(key)) {
        qCWarning(lcLibraryPage) << "no switch of this page stores" << key;
        return;
    }
    m_settings->set(key, on);
}

void LibraryPageModel::openEditedChannels()
{
    if (m_navigator)
        m_navigator->openEditedChannels();
}

void LibraryPageModel::openCollections()
{
    if (m_navigator)
        m_navigator->openCollections();
}

} // namespace brintle
