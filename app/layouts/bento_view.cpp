/*
 * Supplies the data behind a home page of tiles. NowNext fetches the short guide of one channel
 * and picks the current and next programme from it; BentoHomeModel takes a snapshot of the recent
 * items, the shown catalog and the favourites, and opens what a tile stands for. Both are driven
 * by their setters, which skip an unchanged value, store a new one, signal it and then fetch,
 * rebuild or refresh as needed. A guide request waits until app state, channel and visibility are
 * all set, and its answer counts only while the channel generation is the same.
 */
#include "layouts/bento_view.h"

#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QQuickItem>

#include <algorithm>

namespace brintle {

namespace {

// The movie case leaves the switch instead of using a default, so a compiler can still warn when a
// new kind is not handled.
QString kindWord(MediaKind kind)
{
    switch (kind) {
    case MediaKind::series:
        return brintle::tr(QStringLiteral("Series"));
    case MediaKind::live:
        return brintle::tr(QStringLiteral("Live"));
    case MediaKind::movie:
        break;
    }
    return brintle::tr(QStringLiteral("Movie"));
}

} // namespace

NowNext::NowNext(QObject *parent) : QObject(parent) {}

NowNext::~NowNext() = default;

AppState *NowNext::appState() const
{
    return m_app;
}

void NowNext::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    Q_EMIT inputsChanged();
    startIfDue();
}

QVariant NowNext::channel() const
{
    return m_channel ? QVariant::fromValue(m_channel) : QVariant();
}

void NowNext::setChannel(const QVariant &channel)
{
    // A variant that holds no MediaItemPtr reads as null and so clears the channel.
    auto item = channel.value<MediaItemPtr>();
    if (item == m_channel)
        return;
    if (item && m_channel && item->key() == m_channel->key()) {
        // The same channel from a new library. An empty answer is asked again: a saved library
        // shows before the provider is signed in, and the guide asked for then has no server.
        const bool askAgain = m_done && m_entries.empty();
        // The newer object is kept in any case. With three entries, or with the request still
        // running, the method ends here and the guide stands; after an answer with no entries it
        // goes on to reset and ask again.
        m_channel = std::move(item);
        if (!askAgain)
            return;
    } else {
        m_channel = std::move(item);
    }
    // What was asked for the channel before belongs to it alone.
    m_caller.reset();
    // Makes a running fetch stale: one started at generation 4 finds 5 when it resumes and leaves
    // without touching the new channel's entries.
    ++m_generation;
    m_asked = false;
    m_done = false;
    m_entries.clear();
    m_pick = {};
    Q_EMIT inputsChanged();
    Q_EMIT entriesChanged();
    startIfDue();
}

void NowNext::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Hiding does not cancel a request or drop its entries, and m_asked keeps a later showing from
    // asking again.
    m_shown = shown;
    Q_EMIT inputsChanged();
    startIfDue();
}

void NowNext::setClock(Clock clock)
{
    // An empty clock means the system time. The pick is made anew from the entries already held,
    // without another request.
    m_clock = std::move(clock);
    rebuild();
}

void NowNext::startIfDue()
{
    if (m_asked || !m_shown || !m_channel || !m_app)
        return;
    // Set before the request goes out, because the setters call this method again while the answer
    // is pending.
    m_asked = true;
    m_caller = std::make_unique<QObject>();
    detach(fetch(m_channel, m_generation), QStringLiteral("now and next"));
}

// The channel is taken by value so that it outlives the suspension, during which m_channel may be
// replaced.
QCoro::Task<> NowNext::fetch(MediaItemPtr channel, int generation)
{
    const QPointer<NowNext> self(this);
    std::vector<EpgEntry> entries;
    try {
        auto asking = m_app->details().epg(*channel, QPointer<QObject>(m_caller.get()));
        entries = co_await std::move(asking);
    } catch (...) {
        // A failed short guide reads as an empty one; a dropped one belongs to a channel gone.
        entries.clear();
    }
    // The object may have been destroyed during the wait, so self has to be tested before the
    // member m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    m_entries = std::move(entries);
    m_done = true;
    rebuild();
}

void NowNext::rebuild()
{
    // The pick holds for this moment; as time passes it stays the same until rebuild runs again.
    m_pick = nowNextOf(m_entries, m_clock ? m_clock() : QDateTime::currentDateTime());
    Q_EMIT entriesChanged();
}

QVariantList NowNext::entries() const
{
    QVariantList out;
    for (const EpgEntry &entry : m_entries)
        out.append(QVariantMap{{QStringLiteral("title"), entry.title},
                               {QStringLiteral("start"), entry.start},
                               {QStringLiteral("stop"), entry.stop}});
    return out;
}

QString NowNext::currentTitle() const
{
    return m_pick.current ? m_pick.current->title : QString();
}

QString NowNext::nextTitle() const
{
    return m_pick.next ? m_pick.next->title : QString();
}

QDateTime NowNext::nextStart() const
{
    // An invalid QDateTime stands for no next programme.
    return m_pick.next ? m_pick.next->start : QDateTime();
}

BentoHomeModel::BentoHomeModel(QObject *parent) : QObject(parent)
{
    // The texts are translated when they are read, so a new language needs just the signal and no
    // rebuild.
    connect(L10n::instance(), &L10n::changed, this, &BentoHomeModel::changed);
}

BentoHomeModel::~BentoHomeModel() = default;

AppState *BentoHomeModel::appState() const
{
    return m_app;
}

void BentoHomeModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    // Without this the former state would go on triggering rebuilds. On the first call the handle
    // is empty and disconnecting it does nothing.
    disconnect(m_appChanged);
    m_app = state;
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &BentoHomeModel::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

SettingsState *BentoHomeModel::settings() const
{
    return m_settings;
}

void BentoHomeModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsChanged);
    m_settings = settings;
    // The clock setting changes the next line.
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &BentoHomeModel::changed);
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void BentoHomeModel::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

void BentoHomeModel::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    // Read before m_width changes, to notice a crossing of the wide limit. Nothing else in the
    // snapshot depends on the width, so other resizes skip the rebuild.
    const bool wasWide = wide();
    m_width = width;
    Q_EMIT inputsChanged();
    if (wide() != wasWide)
        rebuild();
}

void BentoHomeModel::setTv(bool tv)
{
    if (m_tv == tv)
        return;
    m_tv = tv;
    Q_EMIT inputsChanged();
    rebuild();
}

bool BentoHomeModel::wide() const
{
    return shellIsWide(m_width, m_tv);
}

void BentoHomeModel::rebuild()
{
    ++m_revision;
    // Everything is cleared first, so without an app state the page ends up empty instead of
    // keeping old items.
    m_continue.reset();
    m_resumed = false;
    m_live.reset();
    m_liveNumber = 0;
    m_films = m_series = m_channels = 0;
    m_favorites.clear();
    m_strip.clear();
    if (m_app) {
        const Catalog &shown = *m_app->views().shown();
        const MediaList &recents = m_app->lists().recents();
        // Recents come first, whatever their kind. With a film and then a channel in them, the
        // film is continued and the channel is the live tile; with none, the first movie and the
        // first channel of the catalog stand in, and m_resumed stays false.
        if (!recents.empty()) {
            m_continue = recents.front();
            m_resumed = true;
        } else if (!shown.movies->empty()) {
            m_continue = shown.movies->front();
        }
        const auto recentLive =
            std::ranges::find_if(recents, [](const MediaItemPtr &item) { return item->kind == MediaKind::live; });
        if (recentLive != recents.end())
            m_live = *recentLive;
        else if (!shown.live->empty())
            m_live = shown.live->front();
        if (m_live) {
            // A recent channel the shown catalog no longer holds keeps its place, numbered 0.
            const QString key = m_live->key();
            const auto at =
                std::ranges::find_if(*shown.live, [&](const MediaItemPtr &item) { return item->key() == key; });
            // Numbers count from 1: a channel found at index 4 gets number 5.
            if (at != shown.live->end())
                m_liveNumber = static_cast<int>(at - shown.live->begin()) + 1;
        }
        m_films = static_cast<int>(shown.movies->size());
        m_series = static_cast<int>(shown.series->size());
        m_channels = static_cast<int>(shown.live->size());
        m_favorites = m_app->lists().favoriteItems();
        // The strip never reaches past the list: with two channels and a larger limit it holds
        // two.
        const auto count = std::min<std::size_t>(wide() ? kStripWide : kStripNarrow, shown.live->size());
        m_strip.assign(shown.live->begin(), shown.live->begin() + static_cast<std::ptrdiff_t>(count));
    }
    Q_EMIT changed();
}

QString BentoHomeModel::continueLabel() const
{
    // "Start with" marks a suggestion from the catalog; with no item at all the label is
    // "Continue".
    return brintle::tr(m_continue && !m_resumed ? QStringLiteral("Start with") : QStringLiteral("Continue"));
}

QString BentoHomeModel::continueName() const
{
    return m_continue ? m_continue->name : QString();
}

QString BentoHomeModel::continueLine() const
{
    if (!m_continue)
        return {};
    if (m_app) {
        // duration_cast drops the remainder, so a position of 25 minutes 50 seconds reads "Resume
        // at 25 min". Without a position the kind of the item is shown instead.
        if (const auto resume = m_app->resumeFor(*m_continue))
            return QStringLiteral("Resume at %1 min")
                .arg(std::chrono::duration_cast<std::chrono::minutes>(*resume).count());
    }
    return kindWord(m_continue->kind);
}

QVariant BentoHomeModel::liveChannel() const
{
    return m_live ? QVariant::fromValue(m_live) : QVariant();
}

QString BentoHomeModel::liveName() const
{
    return m_live ? m_live->name : QString();
}

QVariantList BentoHomeModel::library() const
{
    const auto line = [](int count, const char *noun) {
        return QVariantMap{{QStringLiteral("count"), count},
                           {QStringLiteral("noun"), brintle::tr(QString::fromUtf8(noun))}};
    };
    return {line(m_films, "Movies"), line(m_series, "Series"), line(m_channels, "Channels")};
}

QString BentoHomeModel::listLine() const
{
    if (m_favorites.empty())
        return brintle::tr(QStringLiteral("Nothing saved yet"));
    QStringList names;
    // Names two favourites at most: A, B and C give "A, B".
    for (std::size_t i = 0; i < std::min<std::size_t>(2, m_favorites.size()); ++i)
        names.append(m_favorites[i]->name);
    return names.join(QStringLiteral(", "));
}

QVariantList BentoHomeModel::strip() const
{
    QVariantList out;
    for (const MediaItemPtr &channel : m_strip)
        out.append(QVariantMap{{QStringLiteral("channel"), QVariant::fromValue(channel)},
                               {QStringLiteral("name"), channel->name}});
    return out;
}

QString BentoHomeModel::nextLine(const QDateTime &start, const QString &title) const
{
    // Without settings the time is shown on the 24-hour clock.
    const bool h24 = m_settings ? m_settings->use24h() : true;
    return trf(QStringLiteral("Next {time}  {title}"),
               {{QStringLiteral("time"), fmtTime(start, h24)}, {QStringLiteral("title"), title}});
}

bool BentoHomeModel::goTo(int tab, QQuickItem *context)
{
    // The navigation is looked up from the item that was activated; where none is found the result
    // is false and nothing happens.
    ShellNav *nav = ShellNav::maybeOf(context);
    if (!nav)
        return false;
    nav->select(tab);
    return true;
}

// Returns whether the tile led somewhere. A continue or live tile without an item falls back to
// its tab, and a name not listed here gives false.
bool BentoHomeModel::activate(const QString &tile, QQuickItem *context)
{
    if (tile == QLatin1String("continue")) {
        if (!m_continue)
            return goTo(tab::movies, context);
        return m_navigator && m_navigator->openItem(m_continue);
    }
    if (tile == QLatin1String("live")) {
        if (!m_live)
            return goTo(tab::live, context);
        // The whole shown live list goes along as the queue, even when m_live is a recent channel
        // that the list no longer holds.
        const MediaList queue = m_app ? *m_app->views().shown()->live : MediaList();
        return m_navigator && m_navigator->openItem(m_live, queue);
    }
    if (tile == QLatin1String("search"))
        return goTo(tab::search, context);
    if (tile == QLatin1String("library"))
        return goTo(tab::movies, context);
    if (tile == QLatin1String("guide"))
        return goTo(tab::guide, context);
    if (tile == QLatin1String("myList"))
        return m_navigator && m_navigator->openMyLists();
    return false;
}

} // namespace brintle
