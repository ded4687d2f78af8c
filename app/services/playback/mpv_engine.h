#pragma once

#include "models/media.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <span>

struct mpv_handle;
struct mpv_event;

namespace brintle {

class MpvRenderSlot;
struct MpvWakeup;

// What differs between the places that create an engine.
struct MpvEngineConfig {
    QString logLevel = QStringLiteral("warn");
    qint64 bufferBytes = qint64(32) * 1024 * 1024;
    bool hardwareDecoding = true;
    // Engine options set before start-up on top of ours (tests: ao=null, hwdec=no, ...).
    QList<QPair<QString, QString>> extraOptions;
};

// One entry of the engine's track lists. The lists also hold the engine's own choices "auto"
// (let the engine pick) and "no" (none), first, with an empty type.
struct EngineTrack {
    QString id;
    QString type; // "audio", "sub", "video"
    QString title;
    QString language;
    // What the stream tells of a video track, when it does.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> bitrate;
    bool operator==(const EngineTrack &) const = default;
};

// Thrown into a pending call when the engine was disposed before it answered.
class PlayerDisposed : public std::runtime_error
{
public:
    PlayerDisposed() : std::runtime_error("The player was closed.") {}
};

// One libmpv core. The core runs on libmpv's own threads; every call from here is
// asynchronous, events arrive through a queued wake-up and become typed signals, and
// observed values are cached so that QML never waits on the engine.
//
// Opening a stream: open() completes as soon as libmpv has taken the address. It fails only
// for an address it refuses (not http(s)/udp/rtp) and on a disposed engine; a stream that
// cannot be reached or played still opens. Its fate arrives later as fileLoaded() (it plays)
// or endFile("error", text) (it does not). Players show their error from that event, and
// a player that waits for the first position above 0 knows the stream really runs.
//
// Ownership: playback's owner (state/playback) makes every engine through its factory and
// disposes it; the views only show it, and a stream moves between them without being reopened.
class MpvEngine final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double position READ position NOTIFY positionChanged FINAL)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged FINAL)
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged FINAL)
    Q_PROPERTY(bool eofReached READ eofReached NOTIFY eofReachedChanged FINAL)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentUrlChanged FINAL)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged FINAL)
    Q_PROPERTY(double bufferedSeconds READ bufferedSeconds NOTIFY bufferedSecondsChanged FINAL)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY videoSizeChanged FINAL)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY videoSizeChanged FINAL)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged FINAL)
public:
    // The protocols streams may open underneath (segments, keys); local files never.
    static const QStringList kProtocolWhitelist;
    // Schemes a stream address may have at the top level.
    static const QStringList kOpenableSchemes;

    // Creates and starts a core; null (with `error` set) when libmpv refuses.
    static std::unique_ptr<MpvEngine> create(const MpvEngineConfig &config, QString *error = nullptr);
    ~MpvEngine() override;

    // Engine property writes and reads. A set answers the engine's own result code (0 = done);
    // only a set on a disposed engine fails (PlayerDisposed).
    QFuture<int> setProperty(const QString &name, const QVariant &value);
    QFuture<QVariant> getProperty(const QString &name);
    QFuture<int> command(const QStringList &args);

    // Opens a stream address with its request headers, from `startSeconds` when above 0.
    // Addresses that are not http(s)/udp/rtp fail with a sentence for the user.
    QFuture<int> open(const QString &url, const std::optional<HeaderList> &headers = std::nullopt,
                      double startSeconds = 0);
    QFuture<int> setPaused(bool paused);
    QFuture<int> play() { return setPaused(false); }
    QFuture<int> pause() { return setPaused(true); }
    // Pauses a playing stream and plays a paused one, decided by the engine itself, so two
    // quick presses never cancel out on a stale cached state.
    QFuture<int> playOrPause();
    // Playback speed, 1.0 = normal.
    QFuture<int> setRate(double rate);
    // 0..100 (above 100 amplifies).
    QFuture<int> setVolume(double volume);
    // A track id of the lists below, "auto" or "no".
    QFuture<int> selectAudioTrack(const QString &id);
    QFuture<int> selectSubtitleTrack(const QString &id);
    QFuture<int> seek(double seconds, bool relative = false);
    QFuture<int> stop();

    // Ends the core; every later call fails and pending ones fail too.
    void dispose();
    [[nodiscard]] bool disposed() const { return m_handle == nullptr; }

    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] bool idle() const { return m_idle; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] bool eofReached() const { return m_eofReached; }
    [[nodiscard]] QString currentUrl() const { return m_currentUrl; }
    [[nodiscard]] double rate() const { return m_rate; }
    [[nodiscard]] double volume() const { return m_volume; }
    // Seconds of stream read ahead of the position (0 when unknown).
    [[nodiscard]] double bufferedSeconds() const { return m_buffered; }
    // The decoded picture's size; 0 while unknown.
    [[nodiscard]] int videoWidth() const { return static_cast<int>(m_width); }
    [[nodiscard]] int videoHeight() const { return static_cast<int>(m_height); }
    // "auto" and "no" first, then the stream's tracks of that kind in the engine's order.
    [[nodiscard]] QList<EngineTrack> audioTracks() const { return tracksOf(QStringLiteral("audio")); }
    [[nodiscard]] QList<EngineTrack> subtitleTracks() const { return tracksOf(QStringLiteral("sub")); }
    [[nodiscard]] QList<EngineTrack> videoTracks() const { return tracksOf(QStringLiteral("video")); }
    // The selected track's id, "no" for none or "auto" before the engine chose.
    [[nodiscard]] QString selectedAudioTrack() const { return m_aid; }
    [[nodiscard]] QString selectedSubtitleTrack() const { return m_sid; }
    [[nodiscard]] QString selectedVideoTrack() const { return m_vid; }
    // The subtitle line on screen now, without its formatting; empty between lines and when no
    // text subtitle is chosen. Players that draw subtitles themselves show this.
    [[nodiscard]] QString subtitleText() const { return m_subText; }
    // The last engine log lines at warning level or above, newest last (at most 20).
    [[nodiscard]] QStringList recentLog() const { return m_recentLog; }

    [[nodiscard]] std::shared_ptr<MpvRenderSlot> renderSlot() const { return m_slot; }

    // True when `url` may be opened at the top level.
    [[nodiscard]] static bool isOpenable(const QString &url);
    // Header lines for the engine, without values that could split a request.
    [[nodiscard]] static QStringList headerFields(const HeaderList &headers);
    // A header value that cannot split a request: no CR, LF or NUL.
    [[nodiscard]] static bool isSafeHeaderValue(const QString &value);

Q_SIGNALS:
    void positionChanged();
    void durationChanged();
    void pausedChanged();
    void idleChanged();
    void bufferingChanged();
    void eofReachedChanged();
    void currentUrlChanged();
    void rateChanged();
    void volumeChanged();
    void bufferedSecondsChanged();
    void videoSizeChanged();
    // The track lists or a selected track changed.
    void tracksChanged();
    void subtitleTextChanged();
    void fileLoaded();
    // reason: "eof", "stop", "quit", "error", "redirect"; error: the engine's text for "error".
    void endFile(const QString &reason, const QString &error);
    void logMessage(const QString &level, const QString &text);

private:
    // One row per engine value the engine reports to us: name, format, cached member, signal.
    struct Observed;
    [[nodiscard]] static std::span<const Observed> observed();

    explicit MpvEngine(mpv_handle *handle);
    Q_INVOKABLE void drainEvents();
    void handleEvent(const mpv_event &event);
    quint64 nextRequest();
    QFuture<int> pendingSet(quint64 id);
    void takeTrackList(const QVariant &list);
    [[nodiscard]] QList<EngineTrack> tracksOf(const QString &type) const;
    template<typename T>
    static QFuture<T> failed(const std::exception &error);

    mpv_handle *m_handle = nullptr;
    std::shared_ptr<MpvRenderSlot> m_slot;
    std::shared_ptr<MpvWakeup> m_wakeup;
    quint64 m_lastRequest = 0;
    QHash<quint64, std::shared_ptr<QPromise<int>>> m_pendingSets;
    QHash<quint64, std::shared_ptr<QPromise<QVariant>>> m_pendingGets;

    double m_position = 0;
    double m_duration = 0;
    bool m_paused = true;
    bool m_idle = true;
    bool m_buffering = false;
    bool m_eofReached = false;
    QString m_currentUrl;
    QStringList m_recentLog;
    double m_rate = 1.0;
    double m_volume = 100.0;
    double m_buffered = 0;
    double m_width = 0;
    double m_height = 0;
    QList<EngineTrack> m_tracks;
    QString m_aid = QStringLiteral("auto");
    QString m_sid = QStringLiteral("auto");
    QString m_vid = QStringLiteral("auto");
    QString m_subText;
};

} // namespace brintle
