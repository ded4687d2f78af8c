/*
 * Turns the channel's guide into text for what is on now and next, and runs the catch-up picker.
 * Both read the session through m_player when called and take the time from its wall clock. The
 * picker is a detached coroutine: it loads the guide, filters and sorts the programmes, shows them
 * in a sheet and hands the chosen one to the navigator. The screen may close during either wait,
 * so its state is checked again after each.
 */
#include "screens/player/player_live.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/player/player_view.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/playback_session.h"
#include "state/settings_state.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

// The live part's guide: the now-and-next line from the session's short guide, and the catch-up
// picker.
namespace brintle {

namespace {

constexpr size_t kMostProgrammes = 40;

// Static, so the reference that guide() hands out without a session stays valid after the call.
const std::vector<EpgEntry> &noGuide()
{
    static const std::vector<EpgEntry> none;
    return none;
}

} // namespace

const std::vector<EpgEntry> &PlayerLive::guide() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->guide() : noGuide();
}

QString PlayerLive::nowNext() const
{
    // A gap in the guide gives an empty text even when a later programme is known, since the next
    // one is shown only beside a current one.
    const std::vector<EpgEntry> &entries = guide();
    if (entries.empty())
        return {};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_player.wallNow());
    const auto on = std::find_if(entries.begin(), entries.end(), [&](const EpgEntry &e) { return e.isNow(now); });
    if (on == entries.end())
        return {};
    // Takes the first match in list order, so this is the soonest programme only if the entries
    // are sorted by start. At 20:10 with starts 20:00, 20:30 and 21:00 it finds 20:30.
    const auto next = std::find_if(entries.begin(), entries.end(), [&](const EpgEntry &e) { return e.start > now; });
    if (next == entries.end())
        return brintle::trf(QStringLiteral("Now: {now}"), {{QStringLiteral("now"), on->title}});
    return brintle::trf(QStringLiteral("Now: {now}   ·   Next: {next}"),
                        {{QStringLiteral("now"), on->title}, {QStringLiteral("next"), next->title}});
}

// ---- catch-up picker ----

std::vector<Programme> PlayerLive::pastProgrammes() const
{
    std::vector<Programme> past;
    PlaybackSession *session = m_player.session();
    const MediaItemPtr channel = session ? session->current() : nullptr;
    AppState *app = m_player.app();
    if (!app || !channel)
        return past;
    const ProgrammeListPtr all = app->programmesFor(*channel);
    if (!all)
        return past;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_player.wallNow());
    for (const Programme &programme : *all) {
        if (app->details().catchUpFor(*channel, programme, now))
            past.push_back(programme);
    }
    // Newest first, and the cut below depends on it: of 55 matches the 40 latest stay. Equal
    // starts keep their guide order.
    std::stable_sort(past.begin(), past.end(),
                     [](const Programme &a, const Programme &b) { return a.start > b.start; });
    if (past.size() > kMostProgrammes)
        past.resize(kMostProgrammes);
    return past;
}

void PlayerLive::pickCatchUp()
{
    if (!m_player.sheetOpen())
        detach(catchUpSheet(), QStringLiteral("player catch-up"));
}

QCoro::Task<> PlayerLive::catchUpSheet()
{
    QPointer<PlayerLive> self(this);
    if (QPointer<AppState> app = m_player.app()) {
        try {
            co_await app->loadGuide();
        } catch (const std::exception &) {
            // The picker then shows its empty row.
        }
    }
    if (!self || !m_player.showing())
        co_return;
    PlaybackSession *session = m_player.session();
    const MediaItemPtr channel = session ? session->current() : nullptr;
    // The coroutine keeps this list until the sheet returns, so the chosen row number still fits
    // it if the guide is reloaded meanwhile.
    const std::vector<Programme> past = pastProgrammes();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_player.wallNow());
    const bool use24h = m_player.settings() && m_player.settings()->use24h();
    QVariantList rows;
    if (past.empty()) {
        rows.append(
            QVariantMap{{QStringLiteral("icon"), QStringLiteral("info")},
                        {QStringLiteral("title"), brintle::tr(QStringLiteral("No past programmes in the guide yet"))},
                        {QStringLiteral("detail"),
                         brintle::tr(QStringLiteral("The TV guide has to be loaded, and the provider has to keep an "
                                                    "archive for this channel."))}});
    }
    for (const Programme &programme : past) {
        // At 20:30 a programme from 20:00 to 21:00 is running; at 21:00 exactly it counts as past.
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
    const std::optional<int> chosen = co_await m_player.sheet(std::move(heading), std::move(rows));
    // If the info row is chosen the index is 0 and past has no such element, hence the empty
    // check.
    if (!self || !m_player.showing() || !chosen || past.empty())
        co_return;
    if (Navigator *navigator = m_player.navigator())
        navigator->openCatchUp(channel, past[static_cast<size_t>(*chosen)], true);
}

} // namespace brintle
