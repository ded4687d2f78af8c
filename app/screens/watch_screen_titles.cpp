// The watch page's films and episodes (positions, switching, the next episode), the lending of
// its engine to the full-screen player, and the leave rule.
#include "screens/watch_screen.h"

#include "models/media_lists.h"
#include "screens/open_item.h"
#include "screens/player_screen.h"
#include "screens/watch_screen_parts.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/mini_player.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/next_episode.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>

namespace brintle {

// Live channels have no position to keep. The engine counts in seconds and the store in
// milliseconds, so 12.3456 becomes 12346 after rounding.
void WatchScreen::savePosition(bool notify)
{
    if (!m_player || !m_cur || live() || !m_app)
        return;
    // The engine's own values now, not the ones last shown.
    using std::chrono::milliseconds;
    m_app->savePosition(*m_cur, milliseconds(qRound64(m_player->position() * 1000)),
                        milliseconds(qRound64(m_player->duration() * 1000)), notify);
}

// Live items go to tuneTo; the rest of the method is for titles. The item's state is reset first
// and the opening runs detached, so the page shows the new title before the engine has it.
void WatchScreen::switchTo(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at)
{
    if (m_closed || !item || !item->url || item->url->isEmpty())
        return;
    if (item->kind == MediaKind::live) {
        detach(tuneTo(item), QStringLiteral("watch tune"));
        return;
    }
    // Has to come before m_cur is replaced, or the old title's position would be stored under the
    // new one.
    savePosition();
    // A hold left from the previous title would make openTitle return before it plays.
    m_pauseHeld = false;
    m_upNextTimer.stop();
    // A start given by the caller wins, even zero. The saved position is looked up only when none
    // was given and automatic resume is on.
    if (!at && m_settings && m_settings->autoResume() && m_app)
        at = m_app->resumeFor(*item);
    m_cur = item;
    m_upNext.reset();
    m_countdown = 0;
    m_error.reset();
    m_stalled = false;
    m_qualities.clear();
    // A start of 90500 ms becomes 90.5 seconds, the unit the engine takes. It is shown at once and
    // passed to openTitle below.
    m_pos = at ? static_cast<double>(at->count()) / 1000.0 : 0.0;
    m_dur = 0;
    Q_EMIT changed();
    Q_EMIT positionChanged();
    if (m_app)
        m_app->markWatched(item);
    detach(openTitle(item, m_pos), QStringLiteral("watch switch"));
}

QCoro::Task<> WatchScreen::openTitle(MediaItemPtr item, double startSeconds)
{
    QPointer<WatchScreen> self(this);
    const std::shared_ptr<MpvEngine> player = m_player;
    if (!player)
        co_return;
    const QString url = item->url.value_or(QString());
    const std::optional<HeaderList> headers = item->hdr;
    try {
        co_await player->open(url, headers, startSeconds);
        // The page can go away or ask for a pause while the file opens. In both cases the title
        // stays opened in the engine, but play is not called.
        if (!self || m_pauseHeld)
            co_return;
        co_await player->play();
    } catch (const std::exception &failure) {
        if (self && !m_closed)
            fail(QStringLiteral("exception "), QString::fromUtf8(failure.what()));
    }
}

// The position is saved first, whether or not a next episode follows. The offer itself needs an
// episode list, a following episode and the autoplay setting.
void WatchScreen::offerNext()
{
    savePosition(true);
    if (!m_params.episodes || !m_cur)
        return;
    const QList<WatchEpisode> &episodes = *m_params.episodes;
    auto items = std::make_shared<MediaList>();
    for (const WatchEpisode &entry : episodes)
        items->push_back(entry.item);
    const MediaItemPtr next = nextEpisodeAfter(items, *m_cur);
    if (!next || !m_settings || !m_settings->autoplayNext())
        return;
    // nextEpisodeAfter gives only a media item, while the offer also needs the episode's tag and
    // title, so the full entry is found again by key.
    for (const WatchEpisode &entry : episodes) {
        if (entry.item && entry.item->key() == next->key()) {
            m_upNext = entry;
            break;
        }
    }
    // Nine calls of countDown bring 10 down to 1, and the tenth starts the episode.
    m_countdown = 10;
    Q_EMIT changed();
    m_upNextTimer.stop();
    m_upNextTimer.start(watchTimings().countdown);
}

void WatchScreen::countDown()
{
    // On a closed page the count ends without starting anything.
    if (m_closed) {
        m_upNextTimer.stop();
        return;
    }
    if (m_countdown > 1) {
        --m_countdown;
        Q_EMIT changed();
        return;
    }
    m_upNextTimer.stop();
    playUpNext();
}

void WatchScreen::playUpNext()
{
    m_upNextTimer.stop();
    if (!m_upNext)
        return;
    // The next episode always starts from its beginning, whatever was saved for it.
    const MediaItemPtr item = m_upNext->item;
    // The local pointer matters: switchTo takes its item by reference and clears m_upNext on the
    // way, so a reference into m_upNext would dangle. The explicit zero also keeps switchTo from
    // looking up a saved position.
    switchTo(item, std::chrono::milliseconds(0));
}

void WatchScreen::cancelUpNext()
{
    m_upNextTimer.stop();
    m_upNext.reset();
    m_countdown = 0;
    Q_EMIT changed();
}

QString WatchScreen::upNextTitle() const
{
    if (!m_upNext)
        return {};
    return episodeTag(m_upNext->episode) + QStringLiteral(" · ") + m_upNext->episode.title;
}

// Dropping the hold lets a title that is still opening play when it is ready.
void WatchScreen::togglePlay()
{
    m_pauseHeld = false;
    if (m_player && !m_closed)
        m_player->playOrPause();
}

void WatchScreen::pauseForPage()
{
    if (!m_player || m_closed)
        return;
    // A pause alone would be undone if a title were still opening, as openTitle calls play at its
    // end. The hold stops it there until togglePlay or switchTo clears it.
    m_pauseHeld = true;
    m_player->pause();
}

// Stopping and starting the timer gives a new text its full time, even when it replaces one shown
// a moment ago.
void WatchScreen::flash(const QString &text)
{
    m_toastTimer.stop();
    m_toast = text;
    Q_EMIT changed();
    m_toastTimer.start(watchTimings().toast);
}

void WatchScreen::fullScreen()
{
    if (!m_player || m_closed || m_handedOff || !m_view || !NavGuard::allow())
        return;
    savePosition();
    // Set before the signals, so whoever reads the page's state on engineChanged already finds the
    // engine given away. It also turns away a second call until takeBack clears it.
    m_handedOff = true;
    Q_EMIT engineChanged();
    Q_EMIT changed();
    // The page's video view lets go of the picture before the full player's view takes it.
    afterFrame(this, m_view, [this] { lend(); });
}

// Runs after a frame has passed, so the page may have closed or lost its view since fullScreen
// made the same checks.
void WatchScreen::lend()
{
    if (m_closed || !m_view)
        return;
    const MediaItemPtr cur = m_cur;
    QVariantMap args{{QStringLiteral("title"), cur->name},
                     {QStringLiteral("url"), cur->url.value_or(QString())},
                     {QStringLiteral("item"), QVariant::fromValue(cur)},
                     {QStringLiteral("catchUp"), false},
                     {QStringLiteral("fromWatch"), true}};
    if (live() && m_params.channels)
        args.insert(QStringLiteral("queue"), mediaVariants(*m_params.channels));
    if (m_params.episodes) {
        MediaList items;
        for (const WatchEpisode &entry : std::as_const(*m_params.episodes))
            items.push_back(entry.item);
        args.insert(QStringLiteral("episodes"), mediaVariants(items));
    }
    args.insert(QStringLiteral("session"),
                QVariant::fromValue(MiniSession{m_player, cur, std::nullopt, std::nullopt, cur->name, false}));
    // Channel steps and the next episode in the full player become the page's item.
    args.insert(QStringLiteral("onItemChanged"),
                QVariant::fromValue(
                    ItemListener{[self = QPointer<WatchScreen>(this)](const MediaItemPtr &item, const QString &) {
                        // The player can report a change after this page is gone, which the
                        // guarded pointer catches. Only m_cur moves here; takeBack brings the rest
                        // of the page in line.
                        if (self && item && !self->m_closed)
                            self->m_cur = item;
                    }}));
    // When the page cannot be pushed, no borrower will ever be destroyed to trigger the return, so
    // the engine is taken back at once.
    if (!pushPage(m_view, {QStringLiteral("PlayerScreen"), args})) {
        takeBack();
        return;
    }
    QQuickItem *stack = m_view;
    // The view sits somewhere inside the stack, so its parents are climbed until the stack view is
    // found. Its current item is then the page just pushed, and that page's model is the borrower.
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    auto *page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    m_borrower = page ? page->property("model").value<QObject *>() : nullptr;
    // The borrower's destruction is the signal that the engine is free again.
    if (m_borrower)
        connect(m_borrower, &QObject::destroyed, this, &WatchScreen::takeBack);
}

// Does nothing unless the engine is lent, so a repeated call is harmless. Play state, length and
// position are read from the engine, since they may have changed during the loan.
void WatchScreen::takeBack()
{
    if (!m_handedOff || m_closed)
        return;
    m_handedOff = false;
    if (m_player) {
        m_playing = !m_player->paused();
        m_buffering = m_player->buffering();
        m_dur = m_player->duration();
        m_pos = m_player->position();
    }
    m_error.reset();
    // The full player ran its own guard meanwhile, and may have moved to another channel.
    m_stalled = false;
    if (live()) {
        // Cleared before the new request, so the guide of a channel left in the full player is not
        // shown beside another one.
        m_epg.clear();
        // The full player cleared "lastLiveOpen" at its close, and may have changed channel.
        onTuned();
    }
    Q_EMIT engineChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

// While the engine is lent, the page leaves pausing to its borrower. m_pausedByLeave records that
// leaving caused the pause, and leaveAction weighs it when choosing whether to resume.
void WatchScreen::onLifecycle(LifecycleState state)
{
    if (!m_player || m_handedOff || m_closed || !m_settings)
        return;
    switch (leaveAction(state, m_settings->pauseOnLeave(), m_playing, m_pausedByLeave)) {
    case LeaveAction::pause:
        m_pausedByLeave = true;
        m_player->pause();
        break;
    case LeaveAction::resume:
        m_pausedByLeave = false;
        m_player->play();
        break;
    case LeaveAction::none:
        break;
    }
}

} // namespace brintle
