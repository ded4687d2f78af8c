// A session's films and episodes: the chapters, the intro and credits offers, the intro a series
// learns from the user's own jumps, the up-next countdown and the next episode in the same engine.
#include "state/playback_session.h"

#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/next_episode.h"
#include "services/playback/skip_memory.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>

#include <cmath>
#include <utility>

namespace brintle {

namespace {

Micros micros(double seconds)
{
    return Micros(std::llround(seconds * 1e6));
}

bool sameHint(const std::optional<SkipHint> &a, const std::optional<SkipHint> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->kind == b->kind && a->target == b->target;
}

constexpr int kCountdown = 10;

} // namespace

MediaItemPtr PlaybackSession::nextEpisode() const
{
    if (live() || !m_start.episodes || !m_cur)
        return {};
    if (!m_episodeList)
        m_episodeList = makeList(*m_start.episodes);
    return nextEpisodeAfter(m_episodeList, *m_cur);
}

QString PlaybackSession::seriesKey() const
{
    if (!m_start.episodes || m_start.episodes->empty() || !m_start.episodes->front())
        return {};
    return m_start.episodes->front()->key();
}

// ---- chapters ----

void PlaybackSession::loadChapters()
{
    // Chapters feed the full player's offers and its chapter list only.
    if (live() || m_ended || view() != PlaybackView::player)
        return;
    ++m_chapterRun;
    m_chapterTry = 0;
    m_chapterTimer.start(m_owner.timings().session.chapterWaits[0]);
}

void PlaybackSession::setChapters(QList<Chapter> chapters)
{
    m_chapters = std::move(chapters);
    Q_EMIT changed();
}

QCoro::Task<> PlaybackSession::readChapterList(int run)
{
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (m_ended || run != m_chapterRun || !player)
        co_return;
    QPointer<PlaybackSession> self(this);
    ++m_chapterReads;
    const QList<Chapter> chapters = co_await readChapters(player.get());
    // A newer load (the next episode) or the end makes this one stop.
    if (!self || m_ended || run != m_chapterRun)
        co_return;
    if (!chapters.isEmpty()) {
        m_chapters = chapters;
        Q_EMIT changed();
        co_return;
    }
    const auto &waits = m_owner.timings().session.chapterWaits;
    if (++m_chapterTry < static_cast<int>(waits.size()))
        m_chapterTimer.start(waits[static_cast<size_t>(m_chapterTry)]);
}

// ---- offers ----

std::optional<SkipHint> PlaybackSession::memoryHint(double position) const
{
    const QString key = seriesKey();
    AppState *app = m_owner.app();
    if (key.isEmpty() || !app)
        return std::nullopt;
    const auto found = app->lists().introSkips().constFind(key);
    if (found == app->lists().introSkips().constEnd())
        return std::nullopt;
    return introHintFromMemory(found.value(), micros(position), micros(m_duration));
}

void PlaybackSession::updateSkipOffer()
{
    std::optional<SkipHint> offer;
    if (!m_chapters.isEmpty())
        offer = skipHintAt(m_chapters, micros(m_position), micros(m_duration));
    if (!offer)
        offer = memoryHint(m_position);
    if (sameHint(offer, m_hint))
        return;
    m_hint = offer;
    Q_EMIT changed();
    if (m_hint && m_hint->kind == SkipKind::credits)
        creditsStarted();
}

void PlaybackSession::creditsStarted()
{
    SettingsState *settings = m_owner.settings();
    if (m_creditsOffered || !settings || !settings->creditsNext())
        return;
    if (nextEpisode()) {
        // The credits bring the card once per item.
        m_creditsOffered = true;
        offerNextEpisode();
    }
}

void PlaybackSession::doSkip()
{
    if (!m_hint || m_ended)
        return;
    const SkipHint hint = *m_hint;
    if (hint.kind == SkipKind::credits) {
        const MediaItemPtr next = nextEpisode();
        if (next && next->url && !next->url->isEmpty()) {
            m_nextTimer.stop();
            m_upNext = next;
            playNext();
            return;
        }
    }
    const double target = static_cast<double>(hint.target.count()) / 1e6;
    if (hint.kind == SkipKind::intro)
        learnSkip(m_position, target);
    if (m_engine)
        m_engine->seek(target < m_duration - 2.0 ? target : m_duration);
    m_hint.reset();
    Q_EMIT changed();
}

void PlaybackSession::learnSkip(double from, double to)
{
    const QString key = seriesKey();
    AppState *app = m_owner.app();
    if (key.isEmpty() || !app || live() || m_start.catchUp)
        return;
    const std::optional<IntroWindow> window = learnIntro(micros(from), micros(to), micros(m_duration));
    if (!window)
        return;
    const auto known = app->lists().introSkips().constFind(key);
    const bool had = known != app->lists().introSkips().constEnd();
    if (had && known.value() == *window)
        return;
    app->rememberIntro(key, *window);
    if (!had)
        Q_EMIT introRemembered();
}

// ---- the next episode ----

void PlaybackSession::offerNextEpisode()
{
    SettingsState *settings = m_owner.settings();
    if (m_ended || !settings || !settings->autoplayNext() || m_upNext)
        return;
    const MediaItemPtr candidate = nextEpisode();
    if (!candidate || !candidate->url || candidate->url->isEmpty())
        return;
    m_nextTimer.stop();
    m_upNext = candidate;
    m_countdown = kCountdown;
    Q_EMIT changed();
    m_nextTimer.start(m_owner.timings().session.countdownTick);
}

void PlaybackSession::countDown()
{
    if (m_ended) {
        m_nextTimer.stop();
        return;
    }
    if (m_countdown > 1) {
        --m_countdown;
        Q_EMIT changed();
        return;
    }
    playNext();
}

void PlaybackSession::cancelNext()
{
    m_nextTimer.stop();
    m_countdown = 0;
    if (!m_upNext)
        return;
    m_upNext.reset();
    Q_EMIT changed();
}

void PlaybackSession::playNext()
{
    m_nextTimer.stop();
    const MediaItemPtr episode = std::exchange(m_upNext, {});
    m_countdown = 0;
    if (!episode || m_ended)
        return;
    savePosition(true);
    m_cur = episode;
    m_title = episode->name;
    m_error.reset();
    m_stalled = false;
    m_pauseHeld = false;
    m_chapters.clear();
    m_hint.reset();
    m_creditsOffered = false;
    Q_EMIT changed();
    Q_EMIT itemChanged();
    detach(openNext(episode), QStringLiteral("playback next episode"));
}

QCoro::Task<> PlaybackSession::openNext(MediaItemPtr episode)
{
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!player)
        co_return;
    QPointer<PlaybackSession> self(this);
    try {
        // The next episode always starts from its beginning, whatever was saved for it.
        co_await openFile(episode->url.value_or(QString()), episode->hdr);
        // An ended item leaves the engine paused at its end.
        if (self && !m_ended && player->paused())
            co_await player->play();
    } catch (const std::exception &failure) {
        if (self && !m_ended) {
            m_error = redactUrls(QString::fromUtf8(failure.what()));
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || m_ended)
        co_return;
    channelChanged();
    loadChapters();
}

QCoro::Task<> PlaybackSession::applyShaders()
{
    SettingsState *settings = m_owner.settings();
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!settings || !player || m_ended)
        co_return;
    co_await brintle::applyShaders(player.get(), activeShaders(*settings));
}

} // namespace brintle
