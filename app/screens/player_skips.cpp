/*
 * Offers skips for intros and credits in on-demand playback and moves on to the next episode in
 * the same engine. Position events drive the offers: each one yields a hint from the chapters or
 * from the intro window remembered for the series, and doSkip turns that hint into a seek or an
 * episode change. A credits hint can also raise the up-next card, whose countdown ends in
 * playNext. Playback state lives in the PlayerScreen and is read and written there directly. Work
 * that resumes after a co_await first checks that the object and the screen are still there.
 */
#include "screens/player_skips.h"

#include "l10n/l10n.h"
#include "screens/player_screen.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/next_episode.h"
#include "services/playback/skip_memory.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>

#include <cmath>
#include <utility>

namespace brintle {

namespace {

SkipTimings &skipTimings()
{
    // One value shared by all instances. It is read whenever a timer is started, so a change
    // leaves a wait that is already running as it was.
    static SkipTimings value;
    return value;
}

Micros micros(double seconds)
{
    // Rounds to the nearest microsecond instead of cutting off: 12.3456789 s becomes 12345679.
    return Micros(std::llround(seconds * 1e6));
}

bool sameHint(const std::optional<SkipHint> &a, const std::optional<SkipHint> &b)
{
    // Two absent hints count as equal, one absent hint as a difference.
    if (!a || !b)
        return !a && !b;
    return a->kind == b->kind && a->target == b->target;
}

constexpr int kCountdown = 10;

} // namespace

PlayerSkips::PlayerSkips(PlayerScreen *screen) : QObject(screen), m_screen(screen)
{
    m_chapterTimer.setSingleShot(true);
    connect(&m_chapterTimer, &QTimer::timeout, this,
            [this] { detach(readChapterList(m_chapterRun), QStringLiteral("player chapters")); });
    // This timer repeats. From 10, nine ticks bring the countdown to 1 and the tenth plays the
    // episode, so the card never shows 0.
    connect(&m_nextTimer, &QTimer::timeout, this, [this] {
        if (!open())
            return;
        if (m_countdown > 1) {
            --m_countdown;
            Q_EMIT changed();
        } else {
            playNext();
        }
    });
    // The chip shows only while the controls are hidden.
    connect(screen, &PlayerScreen::controlsVisibleChanged, this, &PlayerSkips::changed);
}

void PlayerSkips::setTimingsForTesting(const SkipTimings &timings)
{
    skipTimings() = timings;
}

bool PlayerSkips::open() const
{
    return m_screen->m_opened && !m_screen->m_closed;
}

void PlayerSkips::stop()
{
    m_chapterTimer.stop();
    m_nextTimer.stop();
    // Stopping the timer can't reach a read already waiting on the engine; the new run number
    // makes that read drop its result.
    ++m_chapterRun;
}

MediaItemPtr PlayerSkips::nextEpisode() const
{
    const std::optional<MediaList> &episodes = m_screen->m_params.episodes;
    if (m_screen->live() || !episodes || !m_screen->m_vod)
        return {};
    // Built on first use and kept, since the screen's parameters stay fixed for its life.
    if (!m_episodes)
        m_episodes = makeList(*episodes);
    return nextEpisodeAfter(m_episodes, *m_screen->m_vod);
}

QString PlayerSkips::seriesKey() const
{
    const std::optional<MediaList> &episodes = m_screen->m_params.episodes;
    if (!episodes || episodes->empty() || !episodes->front())
        return {};
    // The first episode's key stands for the whole series, so an intro learned in one episode is
    // found again in the others of the list.
    return episodes->front()->key();
}

// ---- chapters ----

void PlayerSkips::loadChapters()
{
    if (m_screen->live())
        return;
    ++m_chapterRun;
    m_chapterTry = 0;
    m_chapterTimer.start(skipTimings().chapterWaits[0]);
}

void PlayerSkips::setChapters(QList<Chapter> chapters)
{
    // The offer is not recomputed here; the next position event does that with the new chapters.
    m_chapters = std::move(chapters);
    Q_EMIT changed();
    Q_EMIT m_screen->changed();
}

QCoro::Task<> PlayerSkips::readChapterList(int run)
{
    // The shared pointer copy keeps the engine alive while the read is suspended.
    const std::shared_ptr<MpvEngine> player = m_screen->m_player;
    if (!open() || run != m_chapterRun || !player)
        co_return;
    QPointer<PlayerSkips> self(this);
    ++m_chapterReads;
    const QList<Chapter> chapters = co_await readChapters(player.get());
    // A newer load (the next episode) or the close makes this one stop.
    if (!self || !open() || run != m_chapterRun)
        co_return;
    if (!chapters.isEmpty()) {
        m_chapters = chapters;
        Q_EMIT changed();
        Q_EMIT m_screen->changed();
        co_return;
    }
    // An empty list may only mean that the chapters are not known yet. The try count picks the
    // next wait: 1 gives 5 s, 2 gives 12 s, and 3 equals the array size and ends the attempts.
    if (++m_chapterTry < static_cast<int>(skipTimings().chapterWaits.size()))
        m_chapterTimer.start(skipTimings().chapterWaits[static_cast<size_t>(m_chapterTry)]);
}

// ---- offers ----

std::optional<SkipHint> PlayerSkips::memoryHint(double position) const
{
    const QString key = seriesKey();
    AppState *app = m_screen->m_app;
    if (key.isEmpty() || !app)
        return std::nullopt;
    const auto found = app->introSkips().constFind(key);
    if (found == app->introSkips().constEnd())
        return std::nullopt;
    return introHintFromMemory(found.value(), micros(position), micros(m_screen->m_duration));
}

void PlayerSkips::onPosition()
{
    if (m_screen->live())
        return;
    const double position = m_screen->m_position;
    std::optional<SkipHint> offer;
    if (!m_chapters.isEmpty())
        offer = skipHintAt(m_chapters, micros(position), micros(m_screen->m_duration));
    // Chapters come first. The remembered intro fills in whenever they give no hint at this
    // position, even if the item has chapters.
    if (!offer)
        offer = memoryHint(position);
    // Position events are frequent; leaving here limits the signals, and the credits step below,
    // to real changes of the offer.
    if (sameHint(offer, m_hint))
        return;
    m_hint = offer;
    Q_EMIT changed();
    Q_EMIT m_screen->changed();
    if (m_hint && m_hint->kind == SkipKind::credits)
        creditsStarted();
}

void PlayerSkips::creditsStarted()
{
    if (m_creditsOffered || !m_screen->m_settings || !m_screen->m_settings->creditsNext())
        return;
    if (nextEpisode()) {
        // The credits bring the card once per item.
        m_creditsOffered = true;
        offerNextEpisode();
    }
}

QString PlayerSkips::hintLabel() const
{
    if (!m_hint)
        return {};
    if (m_hint->kind == SkipKind::credits && nextEpisode())
        return brintle::tr(QStringLiteral("Next episode"));
    return m_hint->kind == SkipKind::intro ? QStringLiteral("Skip intro") : QStringLiteral("Skip credits");
}

bool PlayerSkips::chipShown() const
{
    return m_hint && !m_screen->m_controlsVisible && !m_upNext;
}

// ---- next episode ----

void PlayerSkips::offerNextEpisode()
{
    // A card already standing keeps its countdown; a second call does not restart it.
    if (!m_screen->m_settings || !m_screen->m_settings->autoplayNext() || m_upNext)
        return;
    const MediaItemPtr candidate = nextEpisode();
    if (!candidate || !candidate->url || candidate->url->isEmpty())
        return;
    m_nextTimer.stop();
    m_upNext = candidate;
    m_countdown = kCountdown;
    Q_EMIT changed();
    m_nextTimer.start(skipTimings().countdownTick);
}

QString PlayerSkips::upNextHeading() const
{
    return brintle::trf(QStringLiteral("UP NEXT  ·  {n}"), {{QStringLiteral("n"), QString::number(m_countdown)}});
}

void PlayerSkips::cancelNext()
{
    m_nextTimer.stop();
    if (!m_upNext)
        return;
    // With the card gone, m_creditsOffered stays set, so seeking back and entering the credits
    // again does not bring it back for this item.
    m_upNext.reset();
    Q_EMIT changed();
}

void PlayerSkips::playNext()
{
    m_nextTimer.stop();
    // Taking the episode out of m_upNext removes the card and makes a repeated call return below
    // without opening anything twice.
    const MediaItemPtr episode = std::exchange(m_upNext, {});
    if (!episode || !open())
        return;
    PlayerScreen &screen = *m_screen;
    // Must come before m_vod is replaced, while the screen still describes the episode being left.
    screen.savePosition(true);
    screen.m_vod = episode;
    screen.m_vodTitle = episode->name;
    screen.m_error.reset();
    // Chapters, hint and the credits flag belong to the old item; clearing the flag lets the new
    // episode raise its own card.
    m_chapters.clear();
    m_hint.reset();
    m_creditsOffered = false;
    Q_EMIT changed();
    Q_EMIT screen.changed();
    detach(openNext(episode), QStringLiteral("player next episode"));
}

QCoro::Task<> PlayerSkips::openNext(MediaItemPtr episode)
{
    const std::shared_ptr<MpvEngine> player = m_screen->m_player;
    if (!player)
        co_return;
    QPointer<PlayerSkips> self(this);
    try {
        co_await player->open(episode->url.value_or(QString()), episode->hdr);
        // An ended item leaves the engine paused at its end.
        if (self && open() && player->paused())
            co_await player->play();
    } catch (const std::exception &failure) {
        if (self && open())
            m_screen->setError(redactUrls(QString::fromUtf8(failure.what())));
        // After a failed open, neither the channel change nor the chapter reads are started.
        co_return;
    }
    if (!self || !open())
        co_return;
    m_screen->onChannelChanged();
    loadChapters();
}

// ---- skipping ----

void PlayerSkips::doSkip()
{
    if (!m_hint || !open())
        return;
    const SkipHint hint = *m_hint;
    if (hint.kind == SkipKind::credits) {
        const MediaItemPtr next = nextEpisode();
        if (next && next->url && !next->url->isEmpty()) {
            m_nextTimer.stop();
            // playNext takes its episode from m_upNext, so it is set here even when no card was
            // shown; the countdown is passed over.
            m_upNext = next;
            playNext();
            return;
        }
    }
    const double target = static_cast<double>(hint.target.count()) / 1e6;
    // Learned before the seek, while m_position is still the point the viewer skipped from.
    if (hint.kind == SkipKind::intro)
        learnSkip(m_screen->m_position, target);
    const double duration = m_screen->m_duration;
    // A target in the last two seconds goes to the very end. With a duration of 1500 s, 1490 is
    // sought as it is, but 1499 is not below 1498 and becomes 1500.
    if (m_screen->m_player)
        m_screen->m_player->seek(target < duration - 2.0 ? target : duration);
    m_hint.reset();
    Q_EMIT changed();
    Q_EMIT m_screen->changed();
}

void PlayerSkips::learnSkip(double from, double to)
{
    const QString key = seriesKey();
    AppState *app = m_screen->m_app;
    if (key.isEmpty() || !app || m_screen->live() || m_screen->m_params.catchUp)
        return;
    const std::optional<IntroWindow> window = learnIntro(micros(from), micros(to), micros(m_screen->m_duration));
    if (!window)
        return;
    const auto known = app->introSkips().constFind(key);
    const bool had = known != app->introSkips().constEnd();
    // An unchanged window is not stored again.
    if (had && known.value() == *window)
        return;
    app->rememberIntro(key, *window);
    // The notice appears only for the first window of a series; later corrections are stored
    // silently. The earlier lookup is needed because rememberIntro comes in between.
    if (!had)
        m_screen->flash(brintle::tr(QStringLiteral("Skip remembered for the next episodes")));
}

} // namespace brintle
