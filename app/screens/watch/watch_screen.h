#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"
#include "services/playback/zap.h"
#include "services/provider/xtream_details.h"
#include "state/playback.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class AppLifecycle;
class AppState;
class MpvEngine;
class PlaybackSession;
class SettingsState;
struct WatchTimings;

// What the watch page is opened with; fixed for the life of the page.
struct WatchParams {
    MediaItemPtr item;                           // played first
    std::optional<std::chrono::milliseconds> at; // start of a film or episode
    std::optional<PlayChoices> choices;          // per-play languages and speed
    MediaItemPtr series;                         // the series an episode belongs to
    std::optional<QList<WatchEpisode>> episodes; // the series' episodes in play order
    std::optional<MediaList> channels;           // live channels to step through (two or more)

    // The route's arguments as the routing builds them ("item", "at" in ms, "choices", "series",
    // "episodes", "channels").
    [[nodiscard]] static WatchParams fromArgs(const QVariantMap &args);
};

// The watch page: a view of the playback session it opens for its whole life. It shows the stage
// and its controls, gathers channel steps, shows the next-episode card and notices, and lends its
// session to the full-screen player, taking it back when that player goes; the session plays,
// saves the position, fails over and keeps the display awake. WatchScreen.qml is its view.
class WatchScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WatchScreenModel)
    Q_PROPERTY(brintle::Playback *playback READ playback WRITE setPlayback NOTIFY playbackChanged FINAL)
    // None while the full-screen player shows the session, so the page's stage stays empty.
    Q_PROPERTY(brintle::MpvEngine *engine READ shownEngine NOTIFY engineChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool live READ live NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed FINAL)
    Q_PROPERTY(bool spinner READ spinner NOTIFY changed FINAL)
    Q_PROPERTY(bool stalled READ stalled NOTIFY changed FINAL)
    Q_PROPERTY(QString stallLine READ stallLine NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QString toast READ toast NOTIFY changed FINAL)
    Q_PROPERTY(bool handedOff READ handedOff NOTIFY changed FINAL)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY positionChanged FINAL)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY changed FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY changed FINAL)
    Q_PROPERTY(QString upNext READ upNextTitle NOTIFY changed FINAL)
    Q_PROPERTY(int countdown READ countdown NOTIFY changed FINAL)
    Q_PROPERTY(int index READ index NOTIFY changed FINAL)
    Q_PROPERTY(int channelCount READ channelCount CONSTANT FINAL)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(QString heading READ heading NOTIFY changed FINAL)
    Q_PROPERTY(QString episodeLine READ episodeLine NOTIFY changed FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool barShown READ barShown NOTIFY changed FINAL)
    Q_PROPERTY(double drag READ dragValue NOTIFY positionChanged FINAL)
    Q_PROPERTY(QVariantList qualityRows READ qualityRows NOTIFY changed FINAL)

public:
    explicit WatchScreen(QObject *parent = nullptr);
    ~WatchScreen() override;

    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);

    // Creation over `playback` (else the one set) with the parameters; QML calls startWithArgs
    // once its view is set.
    void open(WatchParams params, Playback *playback = nullptr);
    Q_INVOKABLE void startWithArgs(const QVariantMap &args);
    // Disposal; also run by the destructor. Safe to call twice.
    Q_INVOKABLE void close();
    // The page is the top page again (first shown, back from the full-screen player or from a
    // page stacked over it).
    Q_INVOKABLE void activated();

    [[nodiscard]] PlaybackSession *session() const;
    [[nodiscard]] MpvEngine *engine() const;
    [[nodiscard]] MpvEngine *shownEngine() const { return m_handedOff ? nullptr : engine(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool live() const;
    [[nodiscard]] bool playing() const;
    [[nodiscard]] bool buffering() const;
    [[nodiscard]] bool spinner() const { return buffering() && error().isEmpty() && !m_handedOff; }
    // A live open showed no picture within the stall time and no other copy was left to try;
    // the error banner, once there is one, takes its place.
    [[nodiscard]] bool stalled() const;
    // The line under the spinner while stalled, else empty.
    [[nodiscard]] QString stallLine() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] QString toast() const { return m_toast.value_or(QString()); }
    [[nodiscard]] bool handedOff() const { return m_handedOff; }
    [[nodiscard]] double positionMs() const { return m_pos * 1000.0; }
    [[nodiscard]] double durationMs() const;
    [[nodiscard]] double volume() const;
    [[nodiscard]] QString upNextTitle() const;
    [[nodiscard]] int countdown() const;
    [[nodiscard]] int index() const;
    [[nodiscard]] int channelCount() const
    {
        return m_params.channels ? static_cast<int>(m_params.channels->size()) : 1;
    }
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    // Opens the player and the pages the panels lead to.
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);

    [[nodiscard]] MediaItemPtr current() const;
    // What the page was opened with, and the state it reads; for the panels beside the stage.
    [[nodiscard]] const WatchParams &params() const { return m_params; }
    [[nodiscard]] AppState *appState() const;
    [[nodiscard]] SettingsState *settings() const;
    [[nodiscard]] bool started() const;
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] const std::vector<EpgEntry> &guide() const;
    [[nodiscard]] const QList<QualityChoice> &qualities() const { return m_qualities; }
    [[nodiscard]] const std::optional<VideoTrack> &videoTrack() const { return m_videoTrack; }
    [[nodiscard]] int ticks() const { return m_ticks; }

    Q_INVOKABLE void togglePlay();
    // Steps the pending channel by +1 or -1; the step is tuned once the steps stop.
    Q_INVOKABLE void zapBy(int step);
    Q_INVOKABLE void playUpNext();
    Q_INVOKABLE void cancelUpNext();
    // Lends the session to the full-screen player; the page takes it back when that player goes.
    Q_INVOKABLE void fullScreen();
    Q_INVOKABLE void flash(const QString &text);

    // The controls (watch_screen_controls.cpp).
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString episodeLine() const;
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    // Drawn at full strength: shown, or paused.
    [[nodiscard]] bool barShown() const { return m_controlsVisible || !playing(); }
    // The seek bar's drag, 0…1; -1 while none is in progress.
    [[nodiscard]] double dragValue() const { return m_drag.value_or(-1); }
    [[nodiscard]] bool dragging() const { return m_drag.has_value(); }
    [[nodiscard]] bool hideArmed() const { return m_hideTimer.isActive(); }
    // Each entry of the quality menu: "label" and "checked".
    [[nodiscard]] QVariantList qualityRows() const;
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void scheduleHide();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void seekBy(double seconds);
    Q_INVOKABLE void setDrag(double value);
    Q_INVOKABLE void endDrag(double value);
    Q_INVOKABLE void chooseQuality(int row);
    // A tap on the stage plays or pauses only once no second tap follows; a double tap opens the
    // full player instead.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap();
    // A key-down for the page, seen before the focused control; false when it passes on.
    Q_INVOKABLE bool onKey(int key, bool repeat = false);

    // Plays another film or episode here; a live item is tuned instead.
    void switchTo(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at = std::nullopt);
    // Pauses for a page opened over this one; a title still opening stays paused too.
    void pauseForPage();
    QCoro::Task<> tuneTo(MediaItemPtr item);
    void savePosition(bool notify = false);
    // Tries the next copy of a live channel; false when none is left.
    bool failover();
    // The application's lifecycle moved (AppLifecycle reports it while the page is open).
    void onLifecycle(LifecycleState state);
    // The full-screen player that borrowed the session has gone.
    void takeBack();

Q_SIGNALS:
    void playbackChanged();
    void changed();
    // Only when the shown whole second moves.
    void positionChanged();
    void engineChanged();
    void viewChanged();
    void navigatorChanged();

private:
    [[nodiscard]] bool acting() const { return !m_closed && !m_handedOff; }
    [[nodiscard]] const MediaList &channelList() const;
    [[nodiscard]] const WatchTimings &timings() const;
    void follow(PlaybackSession *session);
    void onPosition();
    void onTracks();
    void onItemChanged();
    void onViewChanged();
    void lend();
    void tick();
    void bindControls();
    bool eventFilter(QObject *watched, QEvent *event) override;

    WatchParams m_params;
    QPointer<Playback> m_playback;
    QPointer<PlaybackSession> m_session;
    QPointer<QQuickItem> m_view;
    QPointer<Navigator> m_navigator;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    QList<QMetaObject::Connection> m_subs;
    bool m_opened = false;
    bool m_closed = false;
    bool m_busyRaised = false;

    QString m_shownKey; // the item whose quality menu and guide are shown
    QList<QualityChoice> m_qualities;
    std::optional<VideoTrack> m_videoTrack;
    // The engine picks the picture size itself (it then reports the track it picked).
    bool m_autoQuality = true;
    bool m_handedOff = false;
    double m_pos = 0;
    Zap m_zap;
    std::optional<QString> m_toast;
    int m_ticks = 0;
    MediaList m_single; // the item alone, when no channel list was given

    QTimer m_zapTimer;
    QTimer m_tickTimer;
    QTimer m_toastTimer;

    bool m_controlsVisible = true;
    std::optional<double> m_drag;
    double m_lastVolume = 0;
    QTimer m_hideTimer;
    QTimer m_tapTimer;
    QPointer<QObject> m_keySource; // the window whose keys the page sees first
};

} // namespace brintle
