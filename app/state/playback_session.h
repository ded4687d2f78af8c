#pragma once

#include "models/media.h"
#include "services/playback/chapters.h"
#include "services/playback/watch_logic.h"
#include "services/provider/xtream_details.h"
#include "state/playback_copies.h"
#include "state/playback_plan.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class MpvEngine;
class Playback;

// One stream playing in one engine, and everything that belongs to it whichever view shows it:
// the item, its queue of channels or list of episodes, catch-up, the engine's state, saving the
// position (one timer), watched marks, the live edge, failover across merged copies of a channel,
// the short guide, the skip offers, the next episode and the rule for leaving the application.
// The full player, the watch page and the mini player are views of a session: a view takes it
// (hold), hands it to another view (move) or lets it go (release); the last view to take it
// shows it, and the session ends, disposing its engine, when no view holds it any more.
//
// A session outlives the views that show it; every step that awaits the engine checks that the
// session still runs before it touches anything. Every engine line and error passes
// redactSecrets and redactUrls before it is written to the breadcrumbs or shown.
class PlaybackSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(brintle::MpvEngine *engine READ engine CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool live READ live NOTIFY changed FINAL)

public:
    PlaybackSession(Playback &owner, int id, SessionStart start, std::shared_ptr<MpvEngine> engine);
    ~PlaybackSession() override;

    [[nodiscard]] int id() const { return m_id; }
    [[nodiscard]] MpvEngine *engine() const { return m_engine.get(); }
    // For a step that awaits the engine and must keep it while it waits.
    [[nodiscard]] const std::shared_ptr<MpvEngine> &engineHandle() const { return m_engine; }
    [[nodiscard]] bool ended() const { return m_ended; }
    // The view that shows the session: the one that took it last.
    [[nodiscard]] PlaybackView view() const { return m_holders.isEmpty() ? m_start.view : m_holders.last(); }
    [[nodiscard]] bool heldBy(PlaybackView view) const { return m_holders.contains(view); }

    // ---- what plays ----
    [[nodiscard]] const MediaItemPtr &current() const { return m_cur; }
    // The place of the current channel in the queue; 0 without one.
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const std::optional<MediaList> &queue() const { return m_start.queue; }
    [[nodiscard]] const std::optional<MediaList> &episodes() const { return m_start.episodes; }
    // The queue's channel name, else the title of the film or episode.
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool live() const { return m_cur && m_cur->kind == MediaKind::live; }
    [[nodiscard]] bool catchUp() const { return m_start.catchUp; }
    // The address the session was started with.
    [[nodiscard]] const QString &url() const { return m_start.url; }
    // What is opened for a queue entry: the copy chosen for its channel, else the entry itself;
    // without a queue, the copy chosen for the item, else the item.
    [[nodiscard]] MediaItemPtr sourceOf(int index) const;

    // ---- the engine's state, as last reported ----
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double rate() const { return m_rate; }
    [[nodiscard]] double volume() const { return m_volume; }
    // A position above 0 of the file opened last was seen (or a view adopted the running engine).
    [[nodiscard]] bool started() const { return m_started; }
    // The redacted text of the last failure; cleared once the stream plays again.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // A live open showed nothing within the stall time and no other copy was left.
    [[nodiscard]] bool stalled() const { return m_stalled; }

    // ---- views ----
    // A view takes the session and shows it.
    void hold(PlaybackView view);
    // A view lets go; the view below shows the session again, and with none left it ends.
    void release(PlaybackView view);
    // The view that shows the session hands it to another, without reopening anything.
    void move(PlaybackView from, PlaybackView to);
    // The full player adopted the running engine: it counts as started, and the next start of a
    // file is written to the breadcrumbs.
    void adopted();
    // The application's lifecycle moved, as the view that shows the session saw it.
    void onLifecycle(LifecycleState state);
    // A view shows the session again: what another view showed meanwhile (an error, a stall) is
    // not kept.
    void shownAgain();

    // ---- positions and titles ----
    // Stores the resume position of a film or episode (never of a live channel or catch-up).
    void savePosition(bool notify = false);
    [[nodiscard]] int periodicSaves() const { return m_periodicSaves; }
    // Plays another film or episode (a live item is tuned instead), from `at`, else from where
    // "autoResume" says; answers the start used.
    std::optional<std::chrono::milliseconds> switchTo(const MediaItemPtr &item,
                                                      std::optional<std::chrono::milliseconds> at = std::nullopt);
    // A page went over the view: pauses, and a title still opening stays paused too.
    void holdPaused();
    void togglePlay();

    // ---- live channels ----
    // Tunes the queue's channel at `index` (the full player's steps).
    QCoro::Task<> tune(int index);
    // Tunes another channel, in the queue or not (the watch page's steps and lists).
    QCoro::Task<> tuneTo(MediaItemPtr item);
    // The next or previous queue entry in the same engine, as the mini player steps: no watched
    // mark, no stored channel, nothing past either end.
    void stepQuietly(int by);
    // Tries the next copy of a live channel; false when none is left.
    bool failover();
    // Opens the channel again at its live edge; false when the session ended meanwhile.
    QCoro::Task<bool> reopenLive();
    [[nodiscard]] std::chrono::milliseconds behind() const;
    [[nodiscard]] bool behindLive() const { return behind() >= std::chrono::seconds(2); }
    // The short guide of the live channel.
    [[nodiscard]] const std::vector<EpgEntry> &guide() const { return m_guide; }
    void reloadGuide();
    // The channel is the view's again: it is stored as the last one, and its guide read anew.
    void retune();

    // ---- chapters, skips and the next episode ----
    [[nodiscard]] const QList<Chapter> &chapters() const { return m_chapters; }
    // Chapters known another way; the next read of the stream replaces them.
    void setChapters(QList<Chapter> chapters);
    [[nodiscard]] int chapterReads() const { return m_chapterReads; }
    [[nodiscard]] const std::optional<SkipHint> &hint() const { return m_hint; }
    void doSkip();
    // A jump from one position to another; when it skipped the intro, the series remembers it.
    void learnSkip(double from, double to);
    // The episode after the one playing; none for live items and the last episode.
    [[nodiscard]] MediaItemPtr nextEpisode() const;
    [[nodiscard]] const MediaItemPtr &upNext() const { return m_upNext; }
    [[nodiscard]] int countdown() const { return m_countdown; }
    void offerNextEpisode();
    void playNext();
    void cancelNext();
    // The enabled picture shaders, in order, to the engine; none clears them.
    QCoro::Task<> applyShaders();

Q_SIGNALS:
    // What the views draw changed.
    void changed();
    // Each position the engine reports.
    void positionChanged();
    // Another item plays: a channel step, a title switch, the next episode.
    void itemChanged();
    void viewChanged();
    // A failover opened another copy of the named channel.
    void copyTried(const QString &channelName);
    // A jump over the intro was remembered for the series for the first time.
    void introRemembered();
    // The last view let go: the engine is disposed.
    void finished();

private:
    friend class Playback;

    QCoro::Task<> open();
    QCoro::Task<> openOwn();
    QCoro::Task<> openFile(QString url, std::optional<HeaderList> headers, double startSeconds = 0);
    QCoro::Task<> openSource(MediaItemPtr source);
    QCoro::Task<> tuneAt(MediaItemPtr item, int index);
    QCoro::Task<> openCopy(MediaItemPtr copy);
    QCoro::Task<> openNext(MediaItemPtr episode);
    QCoro::Task<> openTitle(MediaItemPtr item, double startSeconds);
    QCoro::Task<> loadGuide();
    QCoro::Task<> readChapterList(int run);
    void subscribe();
    void end();
    void viewMoved(PlaybackView before);
    void onEngineError(const QString &reason, const QString &text);
    void takeEngineError(const QString &text);
    void onPosition();
    void onCompleted();
    void onStall();
    void armStall();
    void channelChanged();
    void loadChapters();
    void updateSkipOffer();
    void creditsStarted();
    void countDown();
    void fail(const QString &text);
    [[nodiscard]] std::optional<SkipHint> memoryHint(double position) const;
    [[nodiscard]] QString seriesKey() const;
    [[nodiscard]] qint64 wallNow() const;

    Playback &m_owner;
    const int m_id;
    SessionStart m_start;
    std::shared_ptr<MpvEngine> m_engine;
    QList<PlaybackView> m_holders;
    bool m_ended = false;
    QList<QMetaObject::Connection> m_subs;

    MediaItemPtr m_cur;
    int m_index = 0;
    QString m_title; // the title of the film or episode playing
    bool m_playing = true;
    bool m_buffering = true;
    double m_duration = 0;
    double m_position = 0;
    double m_rate = 1.0;
    double m_volume = 100;
    bool m_started = false;
    bool m_openMarked = false; // "opened" is in the breadcrumbs
    int m_files = 0;           // files asked of the engine so far
    std::optional<QString> m_error;
    bool m_stalled = false;
    bool m_pausedByLeave = false;
    bool m_pauseHeld = false; // a page went over while a title was opening: it opens paused
    int m_periodicSaves = 0;

    LiveEdge m_edge;
    CopyFailover m_copies;
    std::vector<EpgEntry> m_guide;
    int m_guideRun = 0;

    mutable MediaListPtr m_episodeList; // the episodes as the next-episode rule takes them
    QList<Chapter> m_chapters;
    int m_chapterRun = 0;
    int m_chapterTry = 0;
    int m_chapterReads = 0;
    std::optional<SkipHint> m_hint;
    bool m_creditsOffered = false;
    MediaItemPtr m_upNext;
    int m_countdown = 0;

    QTimer m_saveTimer;
    QTimer m_stallTimer;
    QTimer m_chapterTimer;
    QTimer m_nextTimer;
};

} // namespace brintle
