#pragma once

#include "models/media.h"
#include "services/playback/engine_factory.h"
#include "state/playback_plan.h"
#include "state/playback_session.h"
#include "state/playback_timings.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace brintle {

class AppState;
class MpvEngine;
class SettingsState;

// The one owner of playback: every engine of the program is made here, through the one factory
// the composition root hands in, and is disposed here. It holds the running sessions (one per
// stream that plays; a watch page under another page keeps its own), the one session the mini
// player shows, the short-lived engines of the live preview tiles, and the switch that keeps the
// display awake. The full player, the watch page and the mini player are views of its sessions;
// moving between them moves the view, never the engine, and never opens the stream again.
//
// Rules across sessions: a new session closes the mini player's (right after the new one's
// set-up, and the display is kept awake again once that close is done); a session shown in the
// mini player replaces the one it showed before, whose engine goes.
class Playback : public QObject
{
    Q_OBJECT
    // The session the mini player shows, and its engine.
    Q_PROPERTY(brintle::PlaybackSession *mini READ mini NOTIFY miniChanged FINAL)
    Q_PROPERTY(brintle::MpvEngine *miniEngine READ miniEngine NOTIFY miniChanged FINAL)

public:
    Playback(EngineFactory engines, SettingsState *settings, AppState *app, PlaybackOptions options = {},
             QObject *parent = nullptr);
    ~Playback() override;

    [[nodiscard]] SettingsState *settings() const;
    [[nodiscard]] AppState *app() const;
    [[nodiscard]] const PlaybackTimings &timings() const { return m_options.timings; }
    [[nodiscard]] const PlaybackClocks &clocks() const { return m_options.clocks; }
    [[nodiscard]] const QString &subtitleService() const { return m_options.subtitleService; }
    // Later views and sessions read the new waits and clocks.
    void setTimings(const PlaybackTimings &timings) { m_options.timings = timings; }
    void setClocks(PlaybackClocks clocks) { m_options.clocks = std::move(clocks); }

    // A new session in a new engine, held by the view that opens it, opening at once.
    PlaybackSession *start(SessionStart start);
    // A live channel in a new engine of the mini player. False, with nothing changed, for an
    // item without an address and for an engine that could not be made, configured or opened;
    // the caller tells the user.
    QCoro::Task<bool> playInMini(MediaItemPtr item, MediaList channels);
    // The live channels with an address, in order; only with two or more that include the item.
    [[nodiscard]] static std::optional<MediaList> channelQueue(const MediaItem &item, const MediaList &channels);

    [[nodiscard]] PlaybackSession *session(int id) const;
    [[nodiscard]] QList<PlaybackSession *> sessions() const;
    [[nodiscard]] PlaybackSession *mini() const;
    [[nodiscard]] MpvEngine *miniEngine() const;
    // Ends what the mini player shows.
    Q_INVOKABLE void closeMini();

    // A preview tile's engine, made now; it goes with releasePreview.
    [[nodiscard]] std::shared_ptr<MpvEngine> borrowPreview();
    void releasePreview(const std::shared_ptr<MpvEngine> &engine);
    [[nodiscard]] int previews() const { return static_cast<int>(m_previews.size()); }

    // The display is kept awake while a session plays; setting it twice holds nothing more.
    void keepAwake(bool on);
    [[nodiscard]] bool awake() const;

    // The other copies of a channel to fail over to.
    [[nodiscard]] MediaList alternatesFor(const MediaItem &channel) const;

Q_SIGNALS:
    void miniChanged();

private:
    friend class PlaybackSession;

    std::shared_ptr<MpvEngine> makeEngine(const MpvEngineConfig &config);
    PlaybackSession *create(SessionStart start, std::shared_ptr<MpvEngine> engine);
    // The session's view moved from `before`.
    void viewMoved(PlaybackSession *session, PlaybackView before);
    // The session's last view let go.
    void sessionEnded(PlaybackSession *session);

    EngineFactory m_engines;
    QPointer<SettingsState> m_settings;
    QPointer<AppState> m_app;
    PlaybackOptions m_options;
    QList<QPointer<PlaybackSession>> m_sessions;
    QPointer<PlaybackSession> m_mini;
    QList<std::shared_ptr<MpvEngine>> m_previews;
    int m_lastId = 0;
    bool m_replacing = false; // a session shown in the mini player ends for another one
};

} // namespace brintle
