#include "widgets/mini_player.h"

#include "provided_states.h"
#include "services/playback/engine_factory.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/mpv_render_slot.h"
#include "state/settings_state.h"
#include "widgets/keep_awake.h"
#include "widgets/screensaver.h"

#include <QCoro/QCoroFuture>
#include <QJSEngine>

namespace brintle {

namespace {

MiniPlayer::EngineFactory &engineFactory()
{
    static MiniPlayer::EngineFactory factory;
    return factory;
}

bool hasAddress(const MediaItem &item)
{
    return item.url && !item.url->isEmpty();
}

} // namespace

MiniPlayer *MiniPlayer::instance()
{
    static auto *player = new MiniPlayer; // one for the process: there is one mini player
    return player;
}

MiniPlayer *MiniPlayer::create(QQmlEngine *, QJSEngine *)
{
    MiniPlayer *player = instance();
    QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
    return player;
}

void MiniPlayer::setEngineFactoryForTesting(EngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void MiniPlayer::setNavigatorKey(QQuickItem *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorKeyChanged();
}

void MiniPlayer::start(MiniSession session)
{
    std::shared_ptr<MpvEngine> replaced;
    if (m_session) {
        if (m_session->player != session.player)
            replaced = m_session->player;
    } else {
        Screensaver::instance()->raiseBusy();
    }
    const bool otherEngine = engine() != session.player.get();
    m_session = std::move(session);
    if (replaced)
        replaced->dispose();
    KeepAwake::setOn(true);
    if (otherEngine)
        Q_EMIT engineChanged();
    Q_EMIT sessionChanged();
}

std::optional<MiniSession> MiniPlayer::take()
{
    std::optional<MiniSession> session = std::exchange(m_session, std::nullopt);
    if (!session)
        return session;
    Screensaver::instance()->lowerBusy();
    Q_EMIT engineChanged();
    Q_EMIT sessionChanged();
    return session;
}

void MiniPlayer::close()
{
    const std::optional<MiniSession> session = take();
    if (!session)
        return;
    KeepAwake::setOn(false);
    if (session->player)
        session->player->dispose();
}

std::optional<MediaList> MiniPlayer::channelQueue(const MediaItem &item, const MediaList &channels)
{
    MediaList queue;
    bool holdsItem = false;
    const QString key = item.key();
    for (const MediaItemPtr &channel : channels) {
        if (!channel || channel->kind != MediaKind::live || !hasAddress(*channel))
            continue;
        holdsItem = holdsItem || channel->key() == key;
        queue.push_back(channel);
    }
    if (queue.size() < 2 || !holdsItem)
        return std::nullopt;
    return queue;
}

QCoro::Task<bool> MiniPlayer::playChannel(SettingsState *settings, MediaItemPtr item, MediaList channels)
{
    if (!item || !hasAddress(*item))
        co_return false;
    if (!settings)
        settings = ProvidedStates::settings();
    if (!settings)
        co_return false;
    std::optional<MediaList> queue = channelQueue(*item, channels);
    const bool tv = settings->isTv();
    MpvEngineConfig config;
    config.logLevel = QStringLiteral("error");
    config.bufferBytes = tv ? qint64(16777216) : qint64(33554432);
    config.hardwareDecoding = settings->decoder() != QLatin1String("software");
    // Read before the first engine call: the settings or this player may be gone by its answer.
    const int bufferSecs = settings->bufferSecs();
    const QString audioLang = settings->audioLang();
    const QString subLang = settings->subLang();
    const bool subsOn = settings->subsOn();
    const QString userAgent = settings->userAgent();
    const bool fastStart = settings->fastStart();
    QPointer<MiniPlayer> self(this);

    std::shared_ptr<MpvEngine> player;
    bool started = false;
    try {
        player = makeEngine(engineFactory(), config);
        if (!player)
            throw std::runtime_error("The video engine could not be started.");
        co_await applyBuffer(player.get(), bufferSecs);
        co_await allowRewind(player.get(), tv ? 24 : 48);
        co_await applyPlaybackPrefs(player.get(), audioLang, subLang, subsOn, userAgent);
        co_await applyFastStart(player.get(), fastStart);
        // The window that draws the picture comes after the open; until then libmpv would fail
        // the video output and, before the audio is up, end the stream. The window's first render
        // context switches video on.
        if (const auto slot = player->renderSlot(); slot && !slot->hasContext())
            co_await player->setProperty(QStringLiteral("vid"), QStringLiteral("no"));
        co_await player->open(*item->url, item->hdr);
        co_await player->play();
        started = true;
    } catch (const std::exception &) {
        // The caller shows its own notice; a partly made engine goes.
    }
    if (!started || !self) {
        if (player)
            player->dispose();
        co_return false;
    }
    const QString title = item->name;
    start(MiniSession{std::move(player), std::move(item), std::move(queue), std::nullopt, title, false});
    co_return true;
}

} // namespace brintle
