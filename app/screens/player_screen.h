#pragma once

#include "models/media.h"
#include "screens/player_live.h"
#include "screens/player_skips.h"
#include "services/playback/mini_player.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brintle {

class AppLifecycle;
class AppState;
class MpvEngine;
struct MpvEngineConfig;
class PlayerSheets;
class SettingsState;

// Told of every item the full-screen player plays (channel steps, the next episode), as a route
// argument ("onItemChanged"): the watch page that lent its engine follows along.
struct ItemListener {
    std::function<void(const MediaItemPtr &, const QString &)> call;
};

// What the full-screen player is opened with; fixed for the life of the screen.
struct PlayerParams {
    QString title;                  // shown when no queue is given
    QString url;                    // opened when no queue is given
    MediaItemPtr item;              // decides live or on-demand
    std::optional<MediaList> queue; // live channels to zap through; never empty when given
    std::optional<std::chrono::milliseconds> at;
    std::optional<MediaList> episodes;
    bool catchUp = false;
    std::optional<MiniSession> session; // a running engine handed over
    std::optional<PlayChoices> choices;
    bool fromWatchPage = false; // the engine is only lent: never disposed here
    std::function<void(const MediaItemPtr &, const QString &)> onItemChanged;

    // The route's arguments as the routing operations build them ("title", "url", "item",
    // "queue", "at" in ms, "episodes", "catchUp", "choices", "fromWatch", "session", the
    // MiniSession of an engine handed over, and "onItemChanged", an ItemListener).
    [[nodiscard]] static PlayerParams fromArgs(const QVariantMap &args);
};

// The times the player waits; tests shorten them.
struct PlayerTimings {
    std::chrono::milliseconds save{5000};       // resume position
    std::chrono::milliseconds stall{15000};     // live open without playback -> next copy
    std::chrono::milliseconds tick{1000};       // live readouts
    std::chrono::milliseconds notice{2000};     // a notice's time on screen
    std::chrono::milliseconds stats{1000};      // statistics refresh
    std::chrono::milliseconds seekGap{160};     // relative seeks closer than this are dropped
    std::chrono::milliseconds secondUnit{1000}; // one "second" of the hide setting
};

// The full-screen player's behaviour: the engine session and its lifecycle (start, events, stall
// and failover to other copies of a channel, position saving, the error banner, the hand-over
// to the mini player, close), the overlay's visibility, buttons and keys, notices and the
// statistics box. PlayerScreen.qml is its view; everything a test checks is here.
//
// Breadcrumbs: one playback record per screen (begin ... closing, end); every engine line and
// error passes redactSecrets and redactUrls before it is written or shown.
class PlayerScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerScreenModel)
    Q_PROPERTY(brintle::MpvEngine *engine READ engine NOTIFY engineChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool live READ live NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed FINAL)
    Q_PROPERTY(bool spinner READ spinner NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QString errorAdvice READ errorAdvice NOTIFY changed FINAL)
    Q_PROPERTY(QString errorHint READ errorHint NOTIFY changed FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged FINAL)
    Q_PROPERTY(bool stats READ stats NOTIFY changed FINAL)
    Q_PROPERTY(QString statsText READ statsText NOTIFY statsTextChanged FINAL)
    Q_PROPERTY(QString toast READ toast NOTIFY changed FINAL)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY changed FINAL)
    // Only the position bar listens to these, so the many position events redraw only that bar.
    Q_PROPERTY(double positionMs READ positionMs NOTIFY positionChanged FINAL)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged FINAL)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY changed FINAL)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed FINAL)
    Q_PROPERTY(bool positionBar READ positionBar NOTIFY changed FINAL)
    // The overlay's buttons in their order: maps of "id", "label", "icon", "on".
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed FINAL)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
    // The live-channel part and the skip and next-episode part.
    Q_PROPERTY(brintle::PlayerLive *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(brintle::PlayerSkips *skips READ skips CONSTANT FINAL)
    // The sheets and choices of the overlay (player_sheets.h).
    Q_PROPERTY(brintle::PlayerSheets *sheets READ sheets CONSTANT FINAL)
    Q_MOC_INCLUDE("screens/player_sheets.h")

public:
    using EngineFactory = std::function<std::shared_ptr<MpvEngine>(const MpvEngineConfig &)>;

    explicit PlayerScreen(QObject *parent = nullptr);
    ~PlayerScreen() override;

    // Runs the initialisation once: needs the state objects (else the boot's), the parameters
    // and, for notices and sheets, a view. QML calls startWithArgs.
    void open(PlayerParams params, SettingsState *settings = nullptr, AppState *app = nullptr);
    Q_INVOKABLE void startWithArgs(const QVariantMap &args);
    // The close sequence; also run by the destructor. Safe to call twice.
    Q_INVOKABLE void close();

    [[nodiscard]] MpvEngine *engine() const { return m_player.get(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool live() const;
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] bool spinner() const { return m_buffering && !m_error; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QString errorAdvice() const;
    [[nodiscard]] QString errorHint() const;
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool stats() const { return m_stats; }
    [[nodiscard]] QString statsText() const;
    [[nodiscard]] QString toast() const { return m_toast.value_or(QString()); }
    [[nodiscard]] bool sheetOpen() const { return m_sheetOpen; }
    [[nodiscard]] double positionMs() const { return m_position * 1000.0; }
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] double durationMs() const { return m_duration * 1000.0; }
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] bool positionBar() const { return !live(); }
    [[nodiscard]] QVariantList buttons() const;
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] bool handedOver() const { return m_handedOver; }
    [[nodiscard]] const MediaItemPtr &current() const;
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    [[nodiscard]] PlayerLive *channels() const { return m_live; }
    [[nodiscard]] PlayerSkips *skips() const { return m_skips; }
    void setView(QQuickItem *view);
    [[nodiscard]] PlayerSheets *sheets() const { return m_sheets; }

    // The key handler. `repeat` is a held key's repeat; answers whether the key was taken.
    Q_INVOKABLE bool handleKey(int key, bool repeat = false, const QString &text = {});
    // Back, Escape and the Back button: hides shown controls, else asks to leave.
    Q_INVOKABLE void back();
    // A tap on the picture.
    Q_INVOKABLE void tapPicture();
    // An overlay button by its id (see buttons).
    Q_INVOKABLE void press(const QString &id);
    // The position slider moved (milliseconds).
    Q_INVOKABLE void slideTo(double ms);

    Q_INVOKABLE void scheduleHide();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void flash(const QString &text);
    Q_INVOKABLE void toggleStats();
    void seekBy(double seconds);
    void savePosition(bool notify = false);
    void minimize();
    // The application's lifecycle moved (AppLifecycle reports it while the screen is open).
    void onLifecycle(LifecycleState state);
    // Tries the next copy of a live channel that never started; false when none is left.
    bool failover();

    // The common sheet of the player: a title and rows, one at a time. Answers the chosen row,
    // or none when the sheet was dismissed or another sheet is open.
    QCoro::Task<std::optional<int>> sheet(QString title, QStringList rows, int checked = -1);
    // Rows as maps of "title", and optionally "detail" (a second line) and "icon".
    QCoro::Task<std::optional<int>> sheet(QString title, QVariantList rows, int checked = -1);
    // The enabled picture shaders, in order, to the engine; none clears them.
    QCoro::Task<> applyShaders();
    // The cast sheet for what plays; once casting starts, playing here pauses and the sheet
    // closes. Ends when the sheet has closed.
    QCoro::Task<> cast();

    // Hours only when needed: 01:15 below an hour, 1:02:05 from one hour.
    [[nodiscard]] static QString fmt(std::chrono::milliseconds duration);
    // The seek buttons' icons for a step: 5 and 30 have their own, any other step the 10 ones.
    [[nodiscard]] static QString seekIcon(int seconds, bool forward);

    static void setTimingsForTesting(const PlayerTimings &timings);
    // Null goes back to a real engine made with the screen's configuration.
    static void setEngineFactoryForTesting(EngineFactory factory);
    // The monotonic clock the seek limit reads, in milliseconds.
    static void setClockForTesting(std::function<qint64()> clock);

protected:
    // The window's key presses reach the key handler before the focused button: keys the
    // handler takes go no further, the others go on to the button and the focus movement.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void changed();
    void controlsVisibleChanged();
    void positionChanged();
    void statsTextChanged();
    void engineChanged();
    void viewChanged();
    // The screen asks its route to go (Back, the Back button, the hand-over).
    void leaveRequested();

private:
    friend class PlayerLive;
    friend class PlayerSkips;

    QCoro::Task<> start();
    QCoro::Task<> startOwn();
    void adoptSession();
    void subscribe();
    QCoro::Task<> askPip();
    void onEngineError(const QString &reason, const QString &text);
    void takeEngineError(const QString &text);
    void onPosition();
    void onChannelChanged();
    void armStall();
    QCoro::Task<> openQueue();
    QCoro::Task<> openCopy(MediaItemPtr copy);
    [[nodiscard]] MediaItemPtr sourceOf(int index) const;
    [[nodiscard]] int seekStep() const;
    [[nodiscard]] qint64 now() const;
    void setError(const QString &text);
    void playOrPause();
    void stepBy(int seconds);
    // Chapters and skips of on-demand items, and the next episode.
    void loadChapters() { m_skips->loadChapters(); }
    void updateSkipOffer() { m_skips->onPosition(); }
    void learnSkip(double from, double to) { m_skips->learnSkip(from, to); }
    void offerNextEpisode() { m_skips->offerNextEpisode(); }

    friend class PlayerSheets;
    PlayerSheets *m_sheets;
    PlayerParams m_params;
    QPointer<SettingsState> m_settings;
    QPointer<AppState> m_app;
    QPointer<QQuickItem> m_view;
    QPointer<QWindow> m_filtered;
    std::shared_ptr<MpvEngine> m_player;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    bool m_opened = false;
    bool m_closed = false;
    bool m_busyRaised = false;

    int m_index = 0;
    MediaItemPtr m_vod;
    QString m_vodTitle;
    bool m_playing = true;
    bool m_buffering = true;
    double m_duration = 0;
    double m_rate = 1.0;
    double m_position = 0;
    bool m_started = false;
    bool m_openMarked = false; // "opened" is in the breadcrumbs
    std::optional<QString> m_error;
    bool m_pausedByLeave = false;
    bool m_handedOver = false;
    std::optional<double> m_liveOrigin;
    QHash<QString, int> m_tried;
    QHash<int, MediaItemPtr> m_copies;
    bool m_controlsVisible = true;
    bool m_stats = false;
    std::optional<QString> m_toast;
    bool m_sheetOpen = false;
    bool m_pipAvailable = false; // never on this desktop
    std::optional<qint64> m_lastSeek;

    QTimer m_hideTimer;
    QTimer m_saveTimer;
    QTimer m_tickTimer;
    QTimer m_stallTimer;
    QTimer m_statsTimer;
    QTimer m_flashTimer;
    QList<QMetaObject::Connection> m_subs;
    PlayerLive *m_live;   // a child
    PlayerSkips *m_skips; // a child
};

} // namespace brintle

Q_DECLARE_METATYPE(brintle::ItemListener)
