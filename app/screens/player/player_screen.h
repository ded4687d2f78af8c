#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "screens/player/player_live.h"
#include "screens/player/player_sheets.h"
#include "screens/player/player_skips.h"
#include "screens/player/player_view.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"
#include "state/playback.h"
#include "widgets/button_row_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace brintle {

class AppLifecycle;
class MpvEngine;

// What the full-screen player is opened with; fixed for the life of the screen.
struct PlayerParams {
    QString title;                  // shown when no queue is given
    QString url;                    // opened when no queue is given
    MediaItemPtr item;              // decides live or on-demand
    std::optional<MediaList> queue; // live channels to zap through; never empty when given
    std::optional<std::chrono::milliseconds> at;
    std::optional<MediaList> episodes;
    bool catchUp = false;
    std::optional<PlayChoices> choices;
    // A running session to show instead of opening anything: the watch page going full screen,
    // the mini player expanded.
    std::optional<int> session;

    // The route's arguments as the routing operations build them ("title", "url", "item",
    // "queue", "at" in ms, "episodes", "catchUp", "choices", and "session", the id of a running
    // session to show).
    [[nodiscard]] static PlayerParams fromArgs(const QVariantMap &args);
};

// The full-screen player: a view of a playback session, opened on a new one or shown over a
// running one. It holds the overlay's visibility, buttons and keys, notices, the statistics box,
// the error banner's texts and the hand-over of its session to the mini player; the session does
// the playing. PlayerScreen.qml is its view; everything a test checks is here.
//
// Breadcrumbs: one playback record per screen (begin ... closing, end).
class PlayerScreen : public QObject, public PlayerView
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerScreenModel)
    Q_PROPERTY(brintle::Playback *playback READ playback WRITE setPlayback NOTIFY playbackChanged FINAL)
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
    // The same buttons for the overlay's row: a button keeps its place, and its focus, while
    // its label or icon changes.
    Q_PROPERTY(brintle::ButtonRowModel *buttonRow READ buttonRow CONSTANT FINAL)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // The live-channel part, the skip and next-episode part, and the sheets of the overlay.
    Q_PROPERTY(brintle::PlayerLive *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(brintle::PlayerSkips *skips READ skips CONSTANT FINAL)
    Q_PROPERTY(brintle::PlayerSheets *sheets READ sheets CONSTANT FINAL)

public:
    explicit PlayerScreen(QObject *parent = nullptr);
    ~PlayerScreen() override;

    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);

    // Runs the initialisation once, over `playback` (else the one set); for notices and sheets it
    // needs a view. QML calls startWithArgs.
    void open(PlayerParams params, Playback *playback = nullptr);
    Q_INVOKABLE void startWithArgs(const QVariantMap &args);
    // The close sequence; also run by the destructor. Safe to call twice.
    Q_INVOKABLE void close();

    // ---- PlayerView ----
    [[nodiscard]] PlaybackSession *session() const override;
    [[nodiscard]] SettingsState *settings() const override;
    [[nodiscard]] AppState *app() const override;
    [[nodiscard]] QQuickItem *view() const override { return m_view; }
    [[nodiscard]] Navigator *navigator() const override { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] bool showing() const override { return m_opened && !m_closed; }
    [[nodiscard]] const PlaybackTimings &timings() const override;
    [[nodiscard]] qint64 wallNow() const override;
    [[nodiscard]] QString subtitleService() const override;
    Q_INVOKABLE void flash(const QString &text) override;
    [[nodiscard]] bool sheetOpen() const override { return m_sheetOpen; }
    void sheetOpened() override;
    void sheetClosed() override;
    QCoro::Task<std::optional<int>> sheet(QString title, QVariantList rows, int checked = -1) override;
    // Rows as plain texts.
    QCoro::Task<std::optional<int>> sheet(QString title, QStringList rows, int checked = -1);
    [[nodiscard]] bool controlsVisible() const override { return m_controlsVisible; }
    Q_INVOKABLE void hideControls() override;
    void seekBy(double seconds) override;
    void redraw() override { Q_EMIT changed(); }
    void leave() override { Q_EMIT leaveRequested(); }

    [[nodiscard]] MpvEngine *engine() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool live() const;
    [[nodiscard]] bool playing() const;
    [[nodiscard]] bool buffering() const;
    [[nodiscard]] bool spinner() const { return buffering() && error().isEmpty(); }
    [[nodiscard]] QString error() const;
    [[nodiscard]] QString errorAdvice() const;
    [[nodiscard]] QString errorHint() const;
    [[nodiscard]] bool started() const;
    [[nodiscard]] bool stats() const { return m_stats; }
    [[nodiscard]] QString statsText() const;
    [[nodiscard]] QString toast() const { return m_toast.value_or(QString()); }
    [[nodiscard]] double positionMs() const;
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] double durationMs() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] bool positionBar() const { return !live(); }
    [[nodiscard]] QVariantList buttons() const;
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] bool handedOver() const { return m_handedOver; }
    // Shown over the watch page's session, which it gives back when it goes.
    [[nodiscard]] bool fromWatchPage() const { return m_fromWatch; }
    [[nodiscard]] MediaItemPtr current() const;
    [[nodiscard]] int index() const;
    [[nodiscard]] PlayerLive *channels() const { return m_live; }
    [[nodiscard]] PlayerSkips *skips() const { return m_skips; }
    [[nodiscard]] PlayerSheets *sheets() const { return m_sheets; }
    [[nodiscard]] ButtonRowModel *buttonRow() const { return m_buttonRow; }
    void setView(QQuickItem *view);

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
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void toggleStats();
    void savePosition(bool notify = false);
    // Hands the session to the mini player and leaves.
    void minimize();
    // The application's lifecycle moved (AppLifecycle reports it while the screen is open).
    void onLifecycle(LifecycleState state);
    // Tries the next copy of a live channel that never started; false when none is left.
    bool failover();
    // The enabled picture shaders, in order, to the engine; none clears them.
    QCoro::Task<> applyShaders() override;
    // The cast sheet for what plays; once casting starts, playing here pauses and the sheet
    // closes. Ends when the sheet has closed.
    QCoro::Task<> cast();

    // Hours only when needed: 01:15 below an hour, 1:02:05 from one hour.
    [[nodiscard]] static QString fmt(std::chrono::milliseconds duration);
    // The seek buttons' icons for a step: 5 and 30 have their own, any other step the 10 ones.
    [[nodiscard]] static QString seekIcon(int seconds, bool forward);

protected:
    // The window's key presses reach the key handler before the focused button: keys the
    // handler takes go no further, the others go on to the button and the focus movement.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void playbackChanged();
    void changed();
    void controlsVisibleChanged();
    void positionChanged();
    void statsTextChanged();
    void engineChanged();
    void viewChanged();
    void navigatorChanged();
    // The screen asks its route to go (Back, the Back button, the hand-over).
    void leaveRequested();

private:
    void attach(PlaybackSession *session);
    void follow();
    QCoro::Task<> askPip();
    [[nodiscard]] int seekStep() const;
    void playOrPause();
    void stepBy(int seconds);

    QPointer<Playback> m_playback;
    QPointer<PlaybackSession> m_session;
    QPointer<QQuickItem> m_view;
    QPointer<Navigator> m_navigator;
    QPointer<QWindow> m_filtered;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    bool m_opened = false;
    bool m_closed = false;
    bool m_busyRaised = false;
    bool m_handedOver = false;
    bool m_fromWatch = false;
    QList<QMetaObject::Connection> m_subs;

    bool m_controlsVisible = true;
    bool m_stats = false;
    std::optional<QString> m_toast;
    bool m_sheetOpen = false;
    bool m_pipAvailable = false; // never on this desktop
    std::optional<qint64> m_lastSeek;

    QTimer m_hideTimer;
    QTimer m_tickTimer;
    QTimer m_statsTimer;
    QTimer m_flashTimer;
    PlayerSheets *m_sheets;      // a child
    ButtonRowModel *m_buttonRow; // a child
    PlayerLive *m_live;          // a child
    PlayerSkips *m_skips;        // a child
};

} // namespace brintle
