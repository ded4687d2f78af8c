/*
 * Gathers what the live panel shows from the page's channel, the app state and the short guide,
 * and takes the panel's two chip actions back to the state or the page. Each rebuild fills a fresh
 * snapshot and swaps it in only when it differs, which is what lets the base class stay silent
 * otherwise.
 */
#include "screens/watch/watch_live_info.h"

#include "l10n/l10n.h"
#include "screens/watch/watch_screen.h"
#include "services/playback/watch_logic.h"
#include "state/app_state.h"
#include "state/playback.h"

#include <QVariantMap>

namespace brintle {

QString programmeTimes(const EpgEntry &entry, const QLocale &locale)
{
    // The stored moment is turned into local time first, so the viewer reads the hours of their
    // own time zone.
    const auto time = [&locale](const QDateTime &at) {
        return locale.toString(at.toLocalTime().time(), QLocale::ShortFormat);
    };
    return time(entry.start) + QStringLiteral(" – ") + time(entry.stop);
}

LiveInfoModel::LiveInfoModel(QObject *parent) : WatchPanel(parent) {}

bool LiveInfoModel::rebuild()
{
    // Starting empty matters: without a channel, or for a film, the old channel's texts are
    // cleared instead of staying.
    Shown next;
    const MediaItemPtr channel = current();
    if (channel && live()) {
        AppState *state = app();
        next.logo = channel->poster.value_or(QString());
        next.name = channel->name;
        next.category = state ? state->views().liveCategoryName(*channel) : QString();
        next.chips << myListChip(state && state->lists().isFavorite(*channel));
        next.chips << panelChip(QStringLiteral("full"), brintle::tr(QStringLiteral("Full player")),
                                QStringLiteral("fullscreen"), false);
        // The page needs no null test here, since current() gives an item only while there is a
        // page.
        const std::vector<EpgEntry> &guide = watch()->guide();
        const Playback *playback = watch()->playback();
        // Without playback a default set of clocks supplies the time.
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(playback ? playback->clocks().wall() : PlaybackClocks{}.wall());
        const NowAndNext box = nowAndNext(QList<EpgEntry>(guide.begin(), guide.end()), now);
        const QLocale locale = L10n::locale();
        if (box.current) {
            next.hasNow = true;
            next.nowTitle = box.current->title;
            next.nowTimes = programmeTimes(*box.current, locale);
            next.progress = box.progress;
        }
        // Tested apart from the current programme, so a gap in the guide can still show what comes
        // next.
        if (box.next) {
            next.hasNext = true;
            next.nextTitle = box.next->title;
            next.nextTimes = programmeTimes(*box.next, locale);
        }
    }
    if (next == m_shown)
        return false;
    m_shown = std::move(next);
    return true;
}

void LiveInfoModel::activate(const QString &id)
{
    WatchScreen *page = watch();
    const MediaItemPtr channel = current();
    if (!page || !channel)
        return;
    if (id == QLatin1String("favorite")) {
        // A channel saved only through one of its merged copies leaves the list as a whole.
        if (AppState *state = app())
            state->toggleFavorite(*channel);
    } else if (id == QLatin1String("full")) {
        page->fullScreen();
    }
}

} // namespace brintle
