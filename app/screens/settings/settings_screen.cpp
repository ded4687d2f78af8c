/*
 * Serves the rows of kSettingsSections as a list model, keeps one of them selected and ignores
 * activation while the profile's settings are locked. The profiles' change signal and the
 * single-shot timer both lead to refresh(), which reads the lock and then either closes the pushed
 * page or starts the timer anew. An activated row goes one of two ways by the width: select()
 * marks it in place, or the navigator pushes its page and m_pushed remembers it. Texts are
 * translated on each read, so a change of language only has to announce them.
 */
#include "screens/settings/settings_screen.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/settings/settings_pages.h"
#include "services/diagnostics/detach.h"
#include "state/profiles_state.h"
#include "widgets/pin_dialog.h"

namespace brintle {

namespace {

QString text(const char *english)
{
    return brintle::tr(QString::fromUtf8(english));
}

} // namespace

SettingsScreenModel::SettingsScreenModel(QObject *parent) : QAbstractListModel(parent)
{
    m_lockWatch.setSingleShot(true);
    m_lockWatch.setInterval(kLockWatchMs);
    connect(&m_lockWatch, &QTimer::timeout, this, &SettingsScreenModel::refresh);
    connect(L10n::instance(), &L10n::changed, this, &SettingsScreenModel::announceTexts);
}

void SettingsScreenModel::setProfiles(ProfilesState *profiles)
{
    if (profiles == m_profiles)
        return;
    // Without this the former object would go on triggering refreshes here; other receivers of its
    // signals keep their connections.
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    m_profiles = profiles;
    if (m_profiles)
        connect(m_profiles, &ProfilesState::changed, this, [this] {
            // refresh() signals only when the lock flips, but note() also depends on the current
            // profile, so the texts are announced on each change.
            refresh();
            Q_EMIT textsChanged();
        });
    Q_EMIT profilesChanged();
    refresh();
    Q_EMIT textsChanged();
}

void SettingsScreenModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void SettingsScreenModel::setWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    // Only crossing kWideWidth is announced: 800 to 859 is stored silently, 859 to 860 flips
    // wide() and notifies.
    const bool before = wide();
    m_width = width;
    if (wide() == before)
        return;
    Q_EMIT wideChanged();
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

void SettingsScreenModel::setLockWatchMs(int ms)
{
    if (ms == m_lockWatch.interval())
        return;
    m_lockWatch.setInterval(ms);
    Q_EMIT lockWatchMsChanged();
}

QString SettingsScreenModel::selectedTitle() const
{
    // at() cannot throw here: m_selected starts at 0 and select(), its only writer, rejects rows
    // out of range.
    return text(kSettingsSections.at(std::size_t(m_selected)).title);
}

QString SettingsScreenModel::selectedSubtitle() const
{
    return text(kSettingsSections.at(std::size_t(m_selected)).subtitle);
}

QString SettingsScreenModel::note() const
{
    if (!m_profiles)
        return {};
    const Profile profile = m_profiles->current();
    if (!profile.ownSettings)
        return {};
    return brintle::trf(QStringLiteral("Layout, text, language, subtitle and filter changes apply to {name} only."),
                        {{QStringLiteral("name"), profile.name}});
}

int SettingsScreenModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kSettingsSections.size());
}

QVariant SettingsScreenModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model and a row out of range, so at() below
    // stays inside the array.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SettingsSection &section = kSettingsSections.at(std::size_t(index.row()));
    switch (role) {
    case TitleRole:
        return text(section.title);
    case SubtitleRole:
        return text(section.subtitle);
    case IconRole:
        return QString::fromLatin1(section.icon);
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsScreenModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {IconRole, "icon"}, {SelectedRole, "selected"}};
}

void SettingsScreenModel::refresh()
{
    // Without a profiles object the settings count as unlocked.
    const bool locked = m_profiles && m_profiles->settingsLocked();
    if (locked) {
        m_lockWatch.stop();
        // The page pushed while unlocked goes too, with the dialogs it opened.
        if (m_pushed && m_navigator)
            m_navigator->close(m_pushed);
        m_pushed = nullptr;
    } else {
        watchLock();
    }
    // Only the signal waits for a flip. The steps above run on each call, so the watch is
    // restarted even when the lock is as it was.
    if (locked == m_locked)
        return;
    m_locked = locked;
    Q_EMIT lockedChanged();
}

void SettingsScreenModel::watchLock()
{
    // Stopping first also ends a watch left from a profile that no longer needs one. The start
    // below counts the whole interval again: with 301 s, a refresh 200 s after the last one moves
    // the next to 501 s.
    m_lockWatch.stop();
    if (!m_profiles || !m_profiles->hasPin() || !m_profiles->current().kids)
        return;
    m_lockWatch.start();
}

void SettingsScreenModel::activate(int row)
{
    if (row < 0 || row >= rowCount() || m_locked)
        return;
    if (wide()) {
        select(row);
        return;
    }
    const SettingsSection &section = kSettingsSections.at(std::size_t(row));
    // The page is remembered only when the navigator reports it opened; otherwise top() would be
    // some other page, and refresh() would close that one on locking.
    if (m_navigator
        && m_navigator->openSettingsSection(row, QString::fromUtf8(section.title), QString::fromUtf8(section.subtitle)))
        m_pushed = m_navigator->top();
}

void SettingsScreenModel::focusTile(int row)
{
    if (wide() && !m_locked)
        select(row);
}

void SettingsScreenModel::select(int row)
{
    if (row < 0 || row >= rowCount() || row == m_selected)
        return;
    const int before = m_selected;
    // Stored before the signals, so views that read SelectedRole in response get the new state.
    // Going from 2 to 5 updates just rows 2 and 5.
    m_selected = row;
    for (const int changed : {before, row})
        Q_EMIT dataChanged(index(changed), index(changed), {SelectedRole});
    Q_EMIT selectedChanged();
    Q_EMIT textsChanged();
}

void SettingsScreenModel::announceTexts()
{
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TitleRole, SubtitleRole});
    Q_EMIT textsChanged();
}

void SettingsScreenModel::enterPin(QQuickItem *context)
{
    // The pointers are parameters, not captures: the coroutine keeps its parameters while it
    // waits, whereas captures would die with the lambda when enterPin() returns.
    auto run = [](QPointer<SettingsScreenModel> self, QPointer<ProfilesState> profiles,
                  QQuickItem *context) -> QCoro::Task<> {
        auto asking = askPin(context, profiles);
        const bool right = co_await std::move(asking);
        // Either object may have been destroyed while the dialog was open, which leaves its
        // QPointer null.
        if (right && self && profiles)
            profiles->openSettings();
    };
    detach(run(this, m_profiles, context), QStringLiteral("settings PIN"));
}

void SettingsScreenModel::pickProfile()
{
    if (m_navigator)
        m_navigator->openProfilePicker();
}

} // namespace brintle
