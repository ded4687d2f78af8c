/*
 * Supplies the now-and-next line of the playing channel and the sheet of programmes that can be
 * replayed. A channel change clears the old entries and starts loadGuide(), whose result is kept
 * only if m_guideRun has not moved on meanwhile. The picker loads the full guide first, then
 * builds one row for each entry of pastProgrammes(), so the chosen row is also the index of the
 * programme to open. Both take the time from wallNow(), which tests can replace.
 */
#include "screens/player_live.h"

#include "l10n/l10n.h"
#include "screens/open_item.h"
#include "screens/player_screen.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QDateTime>

#include <algorithm>

// The live part's guide: the now-and-next line from the short guide, and the catch-up picker.
namespace brintle {

namespace {

constexpr size_t kMostProgrammes = 40;

} // namespace

// ---- short guide ----

void PlayerLive::onChannelChanged()
{
    // behind() reads zero from here until originSeen() is called for the new channel.
    m_originAt.reset();
    m_guide.clear();
    // Goes up even when no load follows, so a result still on its way for the previous channel is
    // dropped.
    ++m_guideRun;
    Q_EMIT changed();
    if (m_screen->live() && m_screen->m_app)
        detach(loadGuide(), QStringLiteral("player short guide"));
}

QCoro::Task<> PlayerLive::loadGuide()
{
    QPointer<PlayerLive> self(this);
    // Copied before the wait. If run 4 is loading and the channel changes, the counter reads 5 and
    // the late result is thrown away, even when the viewer has returned to the first channel.
    const int run = m_guideRun;
    const MediaItemPtr channel = m_screen->current();
    AppState *app = m_screen->m_app;
    std::vector<EpgEntry> entries;
    try {
        QPointer<QObject> caller(this);
        entries = co_await app->epg(*channel, std::move(caller));
    } catch (const std::exception &) {
        co_return; // the line stays empty
    }
    if (!self || !open() || run != m_guideRun)
        co_return;
    m_guide = std::move(entries);
    Q_EMIT changed();
}

QString PlayerLive::nowNext() const
{
    if (m_guide.empty())
        return {};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(wallNow());
    const auto on = std::find_if(m_guide.begin(), m_guide.end(), [&](const EpgEntry &e) { return e.isNow(now); });
    // Without a programme on now the whole line stays empty, even if a later one is known.
    if (on == m_guide.end())
        return {};
    // Takes the first match in list order, so the entries have to be ordered by start for this to
    // be the nearest one.
    const auto next = std::find_if(m_guide.begin(), m_guide.end(), [&](const EpgEntry &e) { return e.start > now; });
    if (next == m_guide.end())
        return brintle::trf(QStringLiteral("Now: {now}"), {{QStringLiteral("now"), on->title}});
    return brintle::trf(QStringLiteral("Now: {now}   ·   Next: {next}"),
                        {{QStringLiteral("now"), on->title}, {QStringLiteral("next"), next->title}});
}

// ---- catch-up picker ----

std::vector<Programme> PlayerLive::pastProgrammes() const
{
    std::vector<Programme> past;
    const MediaItemPtr &channel = m_screen->current();
    AppState *app = m_screen->m_app;
    if (!app || !channel)
        return past;
    const ProgrammeListPtr all = app->programmesFor(*channel);
    if (!all)
        return past;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(wallNow());
    for (const Programme &programme : *all) {
        // The app decides what can be replayed. A programme still running may be among them, which
        // the sheet marks as on now.
        if (app->catchUpFor(*channel, programme, now))
            past.push_back(programme);
    }
    std::stable_sort(past.begin(), past.end(),
                     [](const Programme &a, const Programme &b) { return a.start > b.start; });
    // Cut only after sorting, so the newest remain: of 55 programmes the 15 oldest go.
    if (past.size() > kMostProgrammes)
        past.resize(kMostProgrammes);
    return past;
}

void PlayerLive::pickCatchUp()
{
    if (!m_screen->m_sheetOpen)
        detach(catchUpSheet(), QStringLiteral("player catch-up"));
}

QCoro::Task<> PlayerLive::catchUpSheet()
{
    PlayerScreen &screen = *m_screen;
    QPointer<PlayerLive> self(this);
    // Stopped before the guide loads, not just before the sheet, so this timer does not hide the
    // controls during the wait.
    screen.m_hideTimer.stop();
    if (AppState *app = screen.m_app) {
        try {
            co_await app->loadGuide();
        } catch (const std::exception &) {
            // The picker then shows its empty row.
        }
    }
    if (!self || !open())
        co_return;
    // Held for the rest of the function: the heading and the programme opened belong to the same
    // channel, even if the player moves on while the sheet is up.
    const MediaItemPtr channel = screen.current();
    const std::vector<Programme> past = pastProgrammes();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(wallNow());
    const bool use24h = screen.m_settings && screen.m_settings->use24h();
    QVariantList rows;
    if (past.empty()) {
        // This row only informs; the past.empty() check after the sheet makes choosing it do
        // nothing.
        rows.append(
            QVariantMap{{QStringLiteral("icon"), QStringLiteral("info")},
                        {QStringLiteral("title"), brintle::tr(QStringLiteral("No past programmes in the guide yet"))},
                        {QStringLiteral("detail"),
                         brintle::tr(QStringLiteral("The TV guide has to be loaded, and the provider has to keep an "
                                                    "archive for this channel."))}});
    }
    for (const Programme &programme : past) {
        // At 20:30 a programme from 20:00 to 21:00 is running and gets the "replay" icon; one that
        // stopped at 20:30 counts as over.
        const bool running = now < programme.stop;
        rows.append(
            QVariantMap{{QStringLiteral("icon"), running ? QStringLiteral("replay") : QStringLiteral("history")},
                        {QStringLiteral("title"), programme.title},
                        {QStringLiteral("detail"),
                         fmtTime(programme.start.toLocalTime(), use24h) + QStringLiteral(" to ")
                             + fmtTime(programme.stop.toLocalTime(), use24h)
                             + (running ? QStringLiteral("  ·  on now, from the start") : QString())}});
    }
    // A fixed text: it carries the channel's own name.
    QString heading = QStringLiteral("Catch-up: ") + (channel ? channel->name : QString());
    const std::optional<int> chosen = co_await screen.sheet(std::move(heading), std::move(rows));
    // Past this check the rows and the programmes match one to one, so the chosen row is a valid
    // index.
    if (!self || !open() || !chosen || past.empty())
        co_return;
    openCatchUp(screen.m_view, RouteEnv::of(screen.m_settings, screen.m_app), channel,
                past[static_cast<size_t>(*chosen)], true);
}

} // namespace brintle
