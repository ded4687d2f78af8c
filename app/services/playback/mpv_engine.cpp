#include "services/playback/mpv_engine.h"

#include "services/playback/mpv_render_slot.h"

#include <mpv/client.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QUrl>

#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcMpv, "brintle.mpv")

namespace brintle {

// Shared with libmpv's wake-up callback, which may fire on any thread after the engine died.
struct MpvWakeup {
    QMutex mutex;
    MpvEngine *target = nullptr;
    std::atomic_bool queued{false};
};

namespace {

void onWakeup(void *data)
{
    auto *wakeup = static_cast<MpvWakeup *>(data);
    QMutexLocker lock(&wakeup->mutex);
    if (!wakeup->target || wakeup->queued.exchange(true))
        return;
    QMetaObject::invokeMethod(wakeup->target, "drainEvents", Qt::QueuedConnection);
}

QVariant fromNode(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return static_cast<qlonglong>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

bool isHeaderToken(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

const char *endReason(int reason)
{
    switch (reason) {
    case MPV_END_FILE_REASON_EOF:
        return "eof";
    case MPV_END_FILE_REASON_STOP:
        return "stop";
    case MPV_END_FILE_REASON_QUIT:
        return "quit";
    case MPV_END_FILE_REASON_ERROR:
        return "error";
    case MPV_END_FILE_REASON_REDIRECT:
        return "redirect";
    default:
        return "unknown";
    }
}

// Rows of the observed table; an observation's reply id is its row + 1.
enum ObservedRow : std::size_t {
    kTimePos,
    kDuration,
    kPause,
    kIdle,
    kPausedForCache,
    kEofReached,
    kSpeed,
    kVolume,
    kCacheDuration,
    kWidth,
    kHeight,
    kObservedCount
};

// Observations outside the table of numbers and flags, after its rows.
constexpr quint64 kTrackListReply = 1000;
constexpr quint64 kAidReply = 1001;
constexpr quint64 kSidReply = 1002;
constexpr quint64 kVidReply = 1003;
constexpr quint64 kSubTextReply = 1004;

EngineTrack pseudoTrack(const char *id)
{
    return {QString::fromLatin1(id), QString(), QString(), QString()};
}

} // namespace

struct MpvEngine::Observed {
    const char *name;
    mpv_format format;
    double MpvEngine::*number; // for MPV_FORMAT_DOUBLE
    bool MpvEngine::*flag;     // for MPV_FORMAT_FLAG
    void (MpvEngine::*changed)();
};

std::span<const MpvEngine::Observed> MpvEngine::observed()
{
    static const Observed rows[kObservedCount] = {
        {"time-pos", MPV_FORMAT_DOUBLE, &MpvEngine::m_position, nullptr, &MpvEngine::positionChanged},
        {"duration", MPV_FORMAT_DOUBLE, &MpvEngine::m_duration, nullptr, &MpvEngine::durationChanged},
        {"pause", MPV_FORMAT_FLAG, nullptr, &MpvEngine::m_paused, &MpvEngine::pausedChanged},
        {"idle-active", MPV_FORMAT_FLAG, nullptr, &MpvEngine::m_idle, &MpvEngine::idleChanged},
        {"paused-for-cache", MPV_FORMAT_FLAG, nullptr, &MpvEngine::m_buffering, &MpvEngine::bufferingChanged},
        {"eof-reached", MPV_FORMAT_FLAG, nullptr, &MpvEngine::m_eofReached, &MpvEngine::eofReachedChanged},
        {"speed", MPV_FORMAT_DOUBLE, &MpvEngine::m_rate, nullptr, &MpvEngine::rateChanged},
        {"volume", MPV_FORMAT_DOUBLE, &MpvEngine::m_volume, nullptr, &MpvEngine::volumeChanged},
        {"demuxer-cache-duration", MPV_FORMAT_DOUBLE, &MpvEngine::m_buffered, nullptr,
         &MpvEngine::bufferedSecondsChanged},
        {"width", MPV_FORMAT_DOUBLE, &MpvEngine::m_width, nullptr, &MpvEngine::videoSizeChanged},
        {"height", MPV_FORMAT_DOUBLE, &MpvEngine::m_height, nullptr, &MpvEngine::videoSizeChanged},
    };
    return rows;
}

const QStringList MpvEngine::kProtocolWhitelist = {
    QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),   QStringLiteral("tls"),
    QStringLiteral("data"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto"),
};

const QStringList MpvEngine::kOpenableSchemes = {
    QStringLiteral("http"),
    QStringLiteral("https"),
    QStringLiteral("udp"),
    QStringLiteral("rtp"),
};

std::unique_ptr<MpvEngine> MpvEngine::create(const MpvEngineConfig &config, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<MpvEngine>();
    };
    mpv_handle *handle = mpv_create();
    if (!handle)
        return fail(QStringLiteral("The video engine could not be started."));

    const QString whitelist = kProtocolWhitelist.join(QLatin1Char(','));
    QList<QPair<QString, QString>> options = {
        // Nothing from the user's own engine set-up, scripts or downloaders is ever run.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"idle", "yes"},
        {"vo", "libmpv"},
        {"hwdec", config.hardwareDecoding ? "auto-safe" : "no"},
        {"demuxer-max-bytes", QString::number(config.bufferBytes)},
        {"demuxer-max-back-bytes", QString::number(config.bufferBytes)},
        // Brackets keep the commas of the list inside the one value.
        {"demuxer-lavf-o", QStringLiteral("protocol_whitelist=[%1]").arg(whitelist)},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"network-timeout", "5"},
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"hr-seek", "yes"},
        {"sub-visibility", "no"},
    };
    options.append(config.extraOptions);
    for (const auto &[name, value] : options) {
        const int rc = mpv_set_option_string(handle, name.toUtf8().constData(), value.toUtf8().constData());
        if (rc < 0) {
            qCWarning(lcMpv) << "option refused" << name << value << mpv_error_string(rc);
            if (!config.extraOptions.contains({name, value}) && name != QLatin1String("cache-on-disk")) {
                mpv_terminate_destroy(handle);
                return fail(QStringLiteral("The video engine could not be started."));
            }
        }
    }
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return fail(QStringLiteral("The video engine could not be started."));
    }
    mpv_request_log_messages(handle, config.logLevel.toUtf8().constData());
    const auto rows = observed();
    for (std::size_t row = 0; row < rows.size(); ++row)
        mpv_observe_property(handle, row + 1, rows[row].name, rows[row].format);
    mpv_observe_property(handle, kTrackListReply, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(handle, kAidReply, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(handle, kSidReply, "sid", MPV_FORMAT_STRING);
    mpv_observe_property(handle, kVidReply, "vid", MPV_FORMAT_STRING);
    // Told whether or not the engine draws subtitles itself.
    mpv_observe_property(handle, kSubTextReply, "sub-text", MPV_FORMAT_STRING);
    return std::unique_ptr<MpvEngine>(new MpvEngine(handle));
}

MpvEngine::MpvEngine(mpv_handle *handle) : m_handle(handle), m_wakeup(std::make_shared<MpvWakeup>())
{
    // The wake-up record lives until the core has ended, so the callback never sees it freed.
    m_slot = std::make_shared<MpvRenderSlot>(
        std::shared_ptr<mpv_handle>(handle, [wakeup = m_wakeup](mpv_handle *h) { mpv_terminate_destroy(h); }));
    m_wakeup->target = this;
    mpv_set_wakeup_callback(handle, &onWakeup, m_wakeup.get());
}

MpvEngine::~MpvEngine()
{
    dispose();
}

void MpvEngine::dispose()
{
    if (!m_handle)
        return;
    {
        QMutexLocker lock(&m_wakeup->mutex);
        m_wakeup->target = nullptr;
    }
    const char *stopArgs[] = {"stop", nullptr};
    mpv_command_async(m_handle, 0, stopArgs);
    m_handle = nullptr;
    for (const auto &promise : std::as_const(m_pendingSets)) {
        promise->setException(std::make_exception_ptr(PlayerDisposed()));
        promise->finish();
    }
    for (const auto &promise : std::as_const(m_pendingGets)) {
        promise->setException(std::make_exception_ptr(PlayerDisposed()));
        promise->finish();
    }
    m_pendingSets.clear();
    m_pendingGets.clear();
    auto slot = std::move(m_slot);
    slot->engineGone();
}

quint64 MpvEngine::nextRequest()
{
    return ++m_lastRequest;
}

template<typename T>
QFuture<T> MpvEngine::failed(const std::exception &error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(error.what())));
    promise.finish();
    return promise.future();
}

QFuture<int> MpvEngine::pendingSet(quint64 id)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    m_pendingSets.insert(id, promise);
    return promise->future();
}

QFuture<int> MpvEngine::setProperty(const QString &name, const QVariant &value)
{
    if (!m_handle)
        return failed<int>(PlayerDisposed());
    const quint64 id = nextRequest();
    const QByteArray key = name.toUtf8();
    int rc = 0;
    switch (value.typeId()) {
    case QMetaType::Bool: {
        int flag = value.toBool() ? 1 : 0;
        rc = mpv_set_property_async(m_handle, id, key.constData(), MPV_FORMAT_FLAG, &flag);
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        int64_t number = value.toLongLong();
        rc = mpv_set_property_async(m_handle, id, key.constData(), MPV_FORMAT_INT64, &number);
        break;
    }
    case QMetaType::Double: {
        double number = value.toDouble();
        rc = mpv_set_property_async(m_handle, id, key.constData(), MPV_FORMAT_DOUBLE, &number);
        break;
    }
    case QMetaType::QStringList: {
        const QStringList items = value.toStringList();
        QList<QByteArray> bytes;
        for (const QString &item : items)
            bytes.append(item.toUtf8());
        std::vector<mpv_node> nodes(static_cast<size_t>(bytes.size()));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            nodes[static_cast<size_t>(i)].format = MPV_FORMAT_STRING;
            nodes[static_cast<size_t>(i)].u.string = bytes[i].data();
        }
        mpv_node_list list{static_cast<int>(nodes.size()), nodes.data(), nullptr};
        mpv_node node;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        rc = mpv_set_property_async(m_handle, id, key.constData(), MPV_FORMAT_NODE, &node);
        break;
    }
    default: {
        QByteArray text = value.toString().toUtf8();
        char *data = text.data();
        rc = mpv_set_property_async(m_handle, id, key.constData(), MPV_FORMAT_STRING, static_cast<void *>(&data));
        break;
    }
    }
    if (rc < 0) {
        // Refused before it reached the core (bad name or format): answered like any refusal.
        QPromise<int> promise;
        promise.start();
        promise.addResult(rc);
        promise.finish();
        return promise.future();
    }
    return pendingSet(id);
}

QFuture<QVariant> MpvEngine::getProperty(const QString &name)
{
    if (!m_handle)
        return failed<QVariant>(PlayerDisposed());
    const quint64 id = nextRequest();
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    if (mpv_get_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_NODE) < 0) {
        promise->addResult(QVariant());
        promise->finish();
        return promise->future();
    }
    m_pendingGets.insert(id, promise);
    return promise->future();
}

QFuture<int> MpvEngine::command(const QStringList &args)
{
    if (!m_handle)
        return failed<int>(PlayerDisposed());
    const quint64 id = nextRequest();
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes.append(arg.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const int rc = mpv_command_async(m_handle, id, argv.data());
    if (rc < 0) {
        QPromise<int> promise;
        promise.start();
        promise.addResult(rc);
        promise.finish();
        return promise.future();
    }
    return pendingSet(id);
}

bool MpvEngine::isOpenable(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    return kOpenableSchemes.contains(parsed.scheme().toLower());
}

bool MpvEngine::isSafeHeaderValue(const QString &value)
{
    for (QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    }
    return true;
}

QStringList MpvEngine::headerFields(const HeaderList &headers)
{
    QStringList fields;
    for (const auto &[name, value] : headers) {
        if (!isHeaderToken(name) || !isSafeHeaderValue(value))
            continue;
        fields.append(name + QStringLiteral(": ") + value);
    }
    return fields;
}

QFuture<int> MpvEngine::open(const QString &url, const std::optional<HeaderList> &headers, double startSeconds)
{
    if (!m_handle)
        return failed<int>(PlayerDisposed());
    if (!isOpenable(url))
        return failed<int>(std::runtime_error("The player cannot open this kind of address."));
    // Set for every item, so headers of one stream never travel with the next.
    setProperty(QStringLiteral("http-header-fields"), headers ? headerFields(*headers) : QStringList());
    setProperty(QStringLiteral("start"),
                startSeconds > 0 ? QString::number(startSeconds, 'f', 3) : QStringLiteral("none"));
    if (m_currentUrl != url) {
        m_currentUrl = url;
        Q_EMIT currentUrlChanged();
    }
    return command({QStringLiteral("loadfile"), url, QStringLiteral("replace")});
}

QFuture<int> MpvEngine::setPaused(bool paused)
{
    return setProperty(QString::fromLatin1(observed()[kPause].name), paused);
}

QFuture<int> MpvEngine::seek(double seconds, bool relative)
{
    return command({QStringLiteral("seek"), QString::number(seconds, 'f', 3),
                    relative ? QStringLiteral("relative") : QStringLiteral("absolute")});
}

QFuture<int> MpvEngine::playOrPause()
{
    return command({QStringLiteral("cycle"), QString::fromLatin1(observed()[kPause].name)});
}

QFuture<int> MpvEngine::setRate(double rate)
{
    return setProperty(QString::fromLatin1(observed()[kSpeed].name), rate);
}

QFuture<int> MpvEngine::setVolume(double volume)
{
    return setProperty(QString::fromLatin1(observed()[kVolume].name), volume);
}

QFuture<int> MpvEngine::selectAudioTrack(const QString &id)
{
    return setProperty(QStringLiteral("aid"), id);
}

QFuture<int> MpvEngine::selectSubtitleTrack(const QString &id)
{
    // A chosen subtitle is meant to be seen, whatever the start-up visibility was.
    if (id != QLatin1String("no"))
        setProperty(QStringLiteral("sub-visibility"), true);
    return setProperty(QStringLiteral("sid"), id);
}

QList<EngineTrack> MpvEngine::tracksOf(const QString &type) const
{
    QList<EngineTrack> list{pseudoTrack("auto"), pseudoTrack("no")};
    for (const EngineTrack &track : m_tracks) {
        if (track.type == type)
            list.append(track);
    }
    return list;
}

void MpvEngine::takeTrackList(const QVariant &value)
{
    QList<EngineTrack> tracks;
    for (const QVariant &entry : value.toList()) {
        const QVariantMap map = entry.toMap();
        EngineTrack track{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("type")).toString(),
                          map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("lang")).toString()};
        if (const QVariant w = map.value(QStringLiteral("demux-w")); w.isValid())
            track.width = w.toInt();
        if (const QVariant h = map.value(QStringLiteral("demux-h")); h.isValid())
            track.height = h.toInt();
        if (const QVariant rate = map.value(QStringLiteral("demux-bitrate")); rate.isValid())
            track.bitrate = rate.toLongLong();
        tracks.append(track);
    }
    if (tracks == m_tracks)
        return;
    m_tracks = std::move(tracks);
    Q_EMIT tracksChanged();
}

QFuture<int> MpvEngine::stop()
{
    return command({QStringLiteral("stop")});
}

void MpvEngine::drainEvents()
{
    m_wakeup->queued = false;
    while (m_handle) {
        const mpv_event *event = mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY: {
        auto promise = m_pendingSets.take(event.reply_userdata);
        if (promise) {
            promise->addResult(event.error);
            promise->finish();
        }
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        auto promise = m_pendingGets.take(event.reply_userdata);
        if (!promise)
            break;
        QVariant value;
        if (event.error >= 0 && event.data) {
            const auto *property = static_cast<const mpv_event_property *>(event.data);
            if (property->format == MPV_FORMAT_NODE && property->data)
                value = fromNode(*static_cast<const mpv_node *>(property->data));
        }
        promise->addResult(value);
        promise->finish();
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *changed = static_cast<const mpv_event_property *>(event.data);
        if (event.reply_userdata == kTrackListReply) {
            takeTrackList(changed->format == MPV_FORMAT_NODE && changed->data
                              ? fromNode(*static_cast<const mpv_node *>(changed->data))
                              : QVariant());
            break;
        }
        if (event.reply_userdata == kAidReply || event.reply_userdata == kSidReply
            || event.reply_userdata == kVidReply) {
            QString &selected = event.reply_userdata == kAidReply ? m_aid
                : event.reply_userdata == kSidReply               ? m_sid
                                                                  : m_vid;
            const QString value = changed->format == MPV_FORMAT_STRING && changed->data
                ? QString::fromUtf8(*static_cast<const char *const *>(changed->data))
                : QStringLiteral("no");
            if (std::exchange(selected, value) != value)
                Q_EMIT tracksChanged();
            break;
        }
        if (event.reply_userdata == kSubTextReply) {
            const QString text = changed->format == MPV_FORMAT_STRING && changed->data
                ? QString::fromUtf8(*static_cast<const char *const *>(changed->data))
                : QString();
            if (std::exchange(m_subText, text) != text)
                Q_EMIT subtitleTextChanged();
            break;
        }
        const auto rows = observed();
        if (event.reply_userdata == 0 || event.reply_userdata > rows.size())
            break;
        const Observed &row = rows[event.reply_userdata - 1];
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        // No data: the value is gone (nothing playing), which reads as 0 and false.
        const bool has = property->data != nullptr;
        bool moved = false;
        if (row.number) {
            const double value = has ? *static_cast<const double *>(property->data) : 0.0;
            moved = std::exchange(this->*row.number, value) != value;
        } else {
            const bool value = has && *static_cast<const int *>(property->data) != 0;
            moved = std::exchange(this->*row.flag, value) != value;
        }
        if (moved)
            Q_EMIT(this->*row.changed)();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        Q_EMIT fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const QString error =
            end->reason == MPV_END_FILE_REASON_ERROR ? QString::fromUtf8(mpv_error_string(end->error)) : QString();
        Q_EMIT endFile(QString::fromLatin1(endReason(end->reason)), error);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        const QString line = QStringLiteral("[%1] %2").arg(QString::fromUtf8(message->prefix),
                                                           QString::fromUtf8(message->text).trimmed());
        m_recentLog.append(line);
        while (m_recentLog.size() > 20)
            m_recentLog.removeFirst();
        Q_EMIT logMessage(QString::fromUtf8(message->level), line);
        break;
    }
    default:
        break;
    }
}

} // namespace brintle
