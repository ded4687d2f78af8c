/*
 * Keeps a panel in step with the page it is bound to. Signals from the page pass through
 * onPageChanged, which works out whether the title switched or the engine came back, calls
 * titleMoved and then refreshes; app state and language changes go straight to the refresh. The
 * chip helpers give the panels one common map shape.
 */
#include "screens/watch/watch_panel.h"

#include "l10n/l10n.h"
#include "screens/watch/watch_screen.h"
#include "state/app_state.h"

namespace brintle {

QVariantMap panelChip(const QString &id, const QString &label, const QString &icon, bool on)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("on"), on}};
}

QVariantMap myListChip(bool inList)
{
    return panelChip(QStringLiteral("favorite"),
                     inList ? brintle::tr(QStringLiteral("In My list")) : brintle::tr(QStringLiteral("My list")),
                     inList ? QStringLiteral("favorite") : QStringLiteral("favorite_border"), inList);
}

WatchPanel::WatchPanel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &WatchPanel::refresh);
}

WatchPanel::~WatchPanel() = default;

void WatchPanel::setWatch(WatchScreen *watch)
{
    if (watch == m_watch)
        return;
    // The links include the one to the app state, so a panel moved to another page stops hearing
    // the old state too.
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_watch = watch;
    // Forgetting the key makes the new page's item count as switched, even when it is the same
    // title as before.
    m_lastKey.clear();
    m_lastHandedOff = false;
    if (m_watch) {
        // The page tells of a new title through `changed`; it opens with `engineChanged`.
        m_links << connect(m_watch, &WatchScreen::changed, this, &WatchPanel::onPageChanged);
        m_links << connect(m_watch, &WatchScreen::engineChanged, this, &WatchPanel::onPageChanged);
    }
    Q_EMIT watchChanged();
    onPageChanged();
}

AppState *WatchPanel::app() const
{
    return m_watch ? m_watch->appState() : nullptr;
}

MediaItemPtr WatchPanel::current() const
{
    return m_watch ? m_watch->current() : nullptr;
}

MediaItemPtr WatchPanel::series() const
{
    return m_watch ? m_watch->params().series : nullptr;
}

bool WatchPanel::live() const
{
    return m_watch && m_watch->live();
}

void WatchPanel::onPageChanged()
{
    // The state is known once the page has opened; favourites, marks and positions changed
    // anywhere show from then on.
    static constexpr int kPageLinks = 2;
    // The count doubles as a flag: with just the two page links the state is still unconnected,
    // and adding the third stops later calls from connecting it again.
    if (m_links.size() == kPageLinks && app())
        m_links << connect(app(), &AppState::changed, this, &WatchPanel::refresh);
    const MediaItemPtr cur = current();
    const QString key = cur ? cur->key() : QString();
    const bool handedOff = m_watch && m_watch->handedOff();
    const bool switched = key != m_lastKey;
    const bool tookBack = m_lastHandedOff && !handedOff;
    // Stored before titleMoved runs, so a page change raised from inside it is not taken for a
    // second switch.
    m_lastKey = key;
    m_lastHandedOff = handedOff;
    if (switched || tookBack)
        titleMoved(switched, tookBack);
    refresh();
}

void WatchPanel::refresh()
{
    if (rebuild())
        Q_EMIT changed();
}

} // namespace brintle
