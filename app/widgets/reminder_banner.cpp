/*
 * Shows the banner of a due reminder and opens the channel of a chosen notification. Changes of
 * the app state or of the navigator's stack arrive in stateChanged, which refreshes the banner and
 * queues route for a waiting notification. The notification's key stays in the reminder book until
 * route clears it, so an opening that came too early is tried again on a later change or by the
 * retry timer. openReminderChannel does the lookup and reports why nothing opened, and route
 * decides from that whether to keep the key.
 */
#include "widgets/reminder_banner.h"

#include "services/guide/reminders.h"
#include "state/app_state.h"

#include <algorithm>

namespace brintle {

namespace {

bool hasChannels(const AppState &app)
{
    const CatalogPtr &catalog = app.library().catalog();
    return catalog && catalog->live && !catalog->live->empty();
}

} // namespace

ReminderOpening openReminderChannel(AppState &app, Navigator *navigator, const QString &key)
{
    // Tested before the lookup, so a missing stack is never reported as a missing channel, which
    // could make route drop the key.
    if (!navigator || !navigator->stack())
        return ReminderOpening::noStack;
    MediaItemPtr item = app.views().byKey(key);
    // A key that belongs to something other than a live channel counts as not found, and the
    // search goes on in the catalog's live list.
    if (!item || item->kind != MediaKind::live) {
        item.reset();
        if (const CatalogPtr &catalog = app.library().catalog(); catalog && catalog->live) {
            const auto found =
                std::ranges::find_if(*catalog->live, [&](const MediaItemPtr &c) { return c->key() == key; });
            if (found != catalog->live->end())
                item = *found;
        }
    }
    if (!item)
        return ReminderOpening::missing;
    if (navigator->openItem(item, *app.views().shown()->live))
        return ReminderOpening::opened;
    // The stack is there, so nothing opened because the item has no address (a notice said so)
    // or because the debounce refused it.
    if (!item->url || item->url->isEmpty())
        return ReminderOpening::cannotPlay;
    return ReminderOpening::refused;
}

ReminderHost::ReminderHost(QObject *parent) : QObject(parent)
{
    m_hide.setSingleShot(true);
    m_hide.setInterval(kHideAfter);
    // Hides nothing itself: it dismisses the banner in the book, and readBanner takes it off the
    // view when it next reads the book.
    connect(&m_hide, &QTimer::timeout, this, [this] {
        if (m_app)
            m_app->reminderBook().dismissBanner();
    });
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryAfter);
    // Reads the key afresh, because the notification may have been handled or replaced during the
    // wait.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_app && m_app->reminderBook().notificationPayload())
            route(*m_app->reminderBook().notificationPayload());
    });
}

ReminderHost::~ReminderHost() = default;

AppState *ReminderHost::appState() const
{
    return m_app;
}

void ReminderHost::setAppState(AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    follow();
}

Navigator *ReminderHost::navigator() const
{
    return m_navigator;
}

void ReminderHost::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    follow();
}

void ReminderHost::setHideAfter(std::chrono::milliseconds delay)
{
    m_hide.setInterval(delay);
}

void ReminderHost::setRetryAfter(std::chrono::milliseconds delay)
{
    m_retry.setInterval(delay);
}

void ReminderHost::follow()
{
    // The old connections go first; otherwise a replaced state or navigator that still lives would
    // keep calling stateChanged.
    disconnect(m_appChanged);
    disconnect(m_stackChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &ReminderHost::stateChanged);
    // A notification chosen before the root's stack was built waits for it.
    if (m_navigator)
        m_stackChanged = connect(m_navigator, &Navigator::stackChanged, this, &ReminderHost::stateChanged);
    Q_EMIT inputsChanged();
    // Run at once, since a banner or a notification may have been waiting before the inputs were
    // set.
    stateChanged();
}

void ReminderHost::stateChanged()
{
    readBanner();
    if (!m_app || !m_app->reminderBook().notificationPayload())
        return;
    // After the frame, as the state may be announcing in the middle of a change.
    const QString key = *m_app->reminderBook().notificationPayload();
    QTimer::singleShot(0, this, [this, key] { route(key); });
}

void ReminderHost::readBanner()
{
    std::optional<Reminder> banner;
    if (m_app)
        banner = m_app->reminderBook().banner();
    if (banner)
        m_hide.start(); // every change of the state starts the 60 s again
    else
        m_hide.stop();
    const QString title = banner ? banner->title : QString();
    const QString line = banner ? startsIn(*banner) + QStringLiteral("  \u00B7  ") + banner->name : QString();
    // The timer above is restarted regardless; only the signal is held back when the view would
    // show the same thing.
    if (banner.has_value() == m_shown && title == m_title && line == m_line)
        return;
    m_shown = banner.has_value();
    m_title = title;
    m_line = line;
    Q_EMIT bannerChanged();
}

void ReminderHost::route(const QString &key)
{
    // Several state changes can queue several calls for one key. Once one of them clears the key,
    // the rest stop here, as an empty optional equals no key.
    if (!m_app || m_app->reminderBook().notificationPayload() != key)
        return;
    switch (openReminderChannel(*m_app, m_navigator, key)) {
    case ReminderOpening::opened:
    case ReminderOpening::cannotPlay:
        m_app->reminderBook().setNotificationPayload(std::nullopt);
        return;
    case ReminderOpening::missing:
        // Before the library is there every channel is missing; after, this one really is.
        if (hasChannels(*m_app))
            m_app->reminderBook().setNotificationPayload(std::nullopt);
        return;
    case ReminderOpening::refused:
        // The key is kept for the retry. Starting a running timer restarts it, so repeated
        // refusals lead to one retry.
        m_retry.start();
        return;
    case ReminderOpening::noStack:
        // The key is kept here too; stackChanged leads back to route once the stack exists.
        return;
    }
}

void ReminderHost::watch()
{
    if (!m_app || !m_app->reminderBook().banner())
        return;
    // Copied before the dismissal, which takes away the banner it is read from.
    const QString key = m_app->reminderBook().banner()->ch;
    m_app->reminderBook().dismissBanner();
    (void)openReminderChannel(*m_app, m_navigator, key);
}

void ReminderHost::dismiss()
{
    if (m_app)
        m_app->reminderBook().dismissBanner();
}

} // namespace brintle
