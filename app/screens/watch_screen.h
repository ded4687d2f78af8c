#pragma once

#include "models/media.h"
#include "services/playback/engine_factory.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"
#include "services/playback/zap.h"
#include "services/provider/xtream_details.h"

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
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class AppLifecycle;
class AppState;
class MpvEngine;
class SettingsState;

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

// The times the page waits; tests shorten them.
struct WatchTimings {
    std::chrono::milliseconds save{5000};       // resume position
    std::chrono::milliseconds stall{15000};     // live open without playback -> next copy
    std::chrono::milliseconds tick{30000};      // live readouts; every tenth reloads the guide
    std::chrono::milliseconds zap{450};         // after the last channel step
    std::chrono::milliseconds toast{1600};      // a notice's time on screen
    std::chrono::milliseconds countdown{1000};  // one step of the next-episode countdown
    std::chrono::milliseconds hideSecond{1000}; // one of the "controlsHideSecs" before the bar hides
    std::chrono::milliseconds doubleTap{0};     // a second tap's window; 0: the system's
};

// The watch page's playback: one engine owned for the page's whole life, the first open, the
// engine's events, position saving, the live tick and guide, the stall guard and failover to
// other copies of a channel, channel steps, switching titles, the next-episode offer, lending
// the engine to the full-screen player, the leave rule and disposal. WatchScreen.qml is its view.
//
// Every text it logs or shows passes redactSecrets and redactUrls.
class WatchScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WatchScreenModel)
    // None while the full-screen player has the engine, so the page's stage stays empty.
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
    Q_PROPERTY(QString heading READ heading NOTIFY changed FINAL)
    Q_PROPERTY(QString episodeLine READ episodeLine NOTIFY changed FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool barShown READ barShown NOTIFY changed FINAL)
    Q_PROPERTY(double drag READ dragValue NOTIFY positionChanged FINAL)
    Q_PROPERTY(QVariantList qualityRows READ qualityRows NOTIFY changed FINAL)

public:
    explicit WatchScreen(QObject *parent = nullptr);
    ~WatchScreen() override;

    // Creation: needs the state objects (else the boot's) and the parameters; QML calls
    // startWithArgs once its view is set.
    void open(WatchParams params, SettingsState *settings = nullptr, AppState *app = nullptr);
    Q_INVOKABLE void startWithArgs(const QVariantMap &args);
    // Disposal; also run by the destructor. Safe to call twice.
    Q_INVOKABLE void close();
    // The page is the top page again (first shown, back from the full-screen player or from a
    // page stacked over it).
    Q_INVOKABLE void activated();

    [[nodiscard]] MpvEngine *engine() const { return m_player.get(); }
    [[nodiscard]] MpvEngine *shownEngine() const { return m_handedOff ? nullptr : m_player.get(); }
    [[nodiscard]] QString title() const { return m_cur ? m_cur->name : QString(); }
    [[nodiscard]] bool live() const { return m_cur && m_cur->kind == MediaKind::live; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] bool spinner() const { return m_buffering && !m_error && !m_handedOff; }
    // A live open showed no picture within the stall time and no other copy was left to try;
    // the error banner, once there is one, takes its place.
    [[nodiscard]] bool stalled() const { return m_stalled && !m_error && !m_handedOff; }
    // The line under the spinner while stalled, else empty.
    [[nodiscard]] QString stallLine() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QString toast() const { return m_toast.value_or(QString()); }
    [[nodiscard]] bool handedOff() const { return m_handedOff; }
    [[nodiscard]] double positionMs() const { return m_pos * 1000.0; }
    [[nodiscard]] double durationMs() const { return m_dur * 1000.0; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] QString upNextTitle() const;
    [[nodiscard]] int countdown() const { return m_countdown; }
    [[nodiscard]] int index() const;
    [[nodiscard]] int channelCount() const { return static_cast<int>(channelList().size()); }
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    [[nodiscard]] const MediaItemPtr &current() const { return m_cur; }
    // What the page was opened with, and the state it reads; for the panels beside the stage.
    [[nodiscard]] const WatchParams &params() const { return m_params; }
    [[nodiscard]] AppState *appState() const { return m_app; }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] const std::vector<EpgEntry> &guide() const { return m_epg; }
    [[nodiscard]] const QList<QualityChoice> &qualities() const { return m_qualities; }
    [[nodiscard]] const std::optional<VideoTrack> &videoTrack() const { return m_videoTrack; }
    [[nodiscard]] int ticks() const { return m_ticks; }

    Q_INVOKABLE void togglePlay();
    // Steps the pending channel by +1 or -1; the step is tuned once the steps stop.
    Q_INVOKABLE void zapBy(int step);
    Q_INVOKABLE void playUpNext();
    Q_INVOKABLE void cancelUpNext();
    // Lends the engine to the full-screen player; the page takes it back when that player goes.
    Q_INVOKABLE void fullScreen();
    Q_INVOKABLE void flash(const QString &text);

    // The controls (watch_screen_controls.cpp).
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString episodeLine() const;
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    // Drawn at full strength: shown, or paused.
    [[nodiscard]] bool barShown() const { return m_controlsVisible || !m_playing; }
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
    // Offers the following episode after the playing one completed.
    void offerNext();
    // Tries the next copy of a live channel; false when none is left.
    bool failover();
    // The application's lifecycle moved (AppLifecycle reports it while the page is open).
    void onLifecycle(LifecycleState state);
    // The full-screen player that borrowed the engine has gone.
    void takeBack();

    static void setTimingsForTesting(const WatchTimings &timings);
    // Null goes back to a real engine made with the page's configuration.
    static void setEngineFactoryForTesting(MpvEngineFactory factory);
    // The copies of a channel to fail over to; null goes back to the library's merged copies.
    static void setAlternatesForTesting(std::function<MediaList(const MediaItem &)> alternates);

Q_SIGNALS:
    void changed();
    // Only when the shown whole second moves.
    void positionChanged();
    void engineChanged();
    void viewChanged();

private:
    [[nodiscard]] bool acting() const { return !m_closed && !m_handedOff; }
    [[nodiscard]] const MediaList &channelList() const;
    [[nodiscard]] bool isEpisode() const { return m_params.series && m_params.episodes.has_value(); }
    // Asks once more to keep the display awake: a mini player's or a stacked page's close may
    // have let it go.
    void keepAwake();
    void subscribe();
    QCoro::Task<> start();
    QCoro::Task<> startOwn();
    QCoro::Task<> openLive(MediaItemPtr copy);
    QCoro::Task<> openTitle(MediaItemPtr item, double startSeconds);
    void lend();
    void fail(const QString &prefix, const QString &text);
    void onEngineError(const QString &reason, const QString &text);
    void onPosition();
    void onTracks();
    void onCompleted();
    void onTuned();
    void loadEpg();
    QCoro::Task<> fetchEpg(MediaItemPtr channel);
    void armStall();
    void onStall();
    void tick();
    void countDown();
    void bindControls();
    bool eventFilter(QObject *watched, QEvent *event) override;

    WatchParams m_params;
    QPointer<SettingsState> m_settings;
    QPointer<AppState> m_app;
    QPointer<QQuickItem> m_view;
    std::shared_ptr<MpvEngine> m_player;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    QPointer<QObject> m_borrower; // the full player's model while it has the engine
    QList<QMetaObject::Connection> m_subs;
    bool m_opened = false;
    bool m_closed = false;
    bool m_busyRaised = false;

    MediaItemPtr m_cur;
    QList<QualityChoice> m_qualities;
    std::optional<VideoTrack> m_videoTrack;
    // The engine picks the picture size itself (it then reports the track it picked).
    bool m_autoQuality = true;
    bool m_pausedByLeave = false;
    bool m_pauseHeld = false; // a page went over while a title was opening: it opens paused
    bool m_playing = true;
    bool m_buffering = true;
    bool m_handedOff = false;
    double m_pos = 0;
    double m_dur = 0;
    double m_volume = 100;
    std::optional<QString> m_error;
    std::optional<WatchEpisode> m_upNext;
    int m_countdown = 0;
    std::vector<EpgEntry> m_epg;
    QHash<QString, MediaItemPtr> m_copyInUse;
    QHash<QString, int> m_attempt;
    Zap m_zap;
    bool m_started = false;
    bool m_stalled = false;
    std::optional<QString> m_toast;
    int m_ticks = 0;
    MediaList m_single; // the item alone, when no channel list was given
    // Channel key -> place in the channel list, built once for the list (it may be long).
    QHash<QString, int> m_indexOf;

    QTimer m_saveTimer;
    QTimer m_upNextTimer;
    QTimer m_zapTimer;
    QTimer m_stallTimer;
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
