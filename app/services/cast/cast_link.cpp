/*
 * Keeps an encrypted connection to a cast receiver, starts the media player on it and passes
 * messages both ways. launch() connects and then waits for launchSettled, while the socket's
 * signals drive the steps: the certificate check, CONNECT and LAUNCH, then a status that names the
 * running player's transport. From then on send() addresses that transport. m_lost and m_closing
 * are shared by all paths, so a lost connection is reported once and one closed from this side is
 * not reported as lost.
 */
#include "cast_link.h"

#include "services/cast/cast_trust.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QSslSocket>

#include <stdexcept>

namespace brintle {

namespace {

// The two fixed ends of the conversation. The platform address reaches the receiver itself, before
// and besides the player's own transport.
const QString kSender = QStringLiteral("sender-0");
const QString kPlatform = QStringLiteral("receiver-0");

QJsonObject typed(const char *type)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}};
}

} // namespace

RealLink::RealLink(CastDevice device, std::chrono::milliseconds heartbeat, std::shared_ptr<CastTrust> trust,
                   QObject *parent)
    : CastLink(std::move(device), parent), m_socket(std::make_unique<QSslSocket>()), m_trust(std::move(trust))
{
    // Receivers' certificates are self-signed: no authority can vouch for them, the pin does.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_heartbeat.setInterval(heartbeat);
    connect(&m_heartbeat, &QTimer::timeout, this,
            [this] { sendTo(kPlatform, QLatin1String(castns::kHeartbeat), typed("PING")); });
    connect(m_socket.get(), &QSslSocket::encrypted, this, &RealLink::onEncrypted);
    connect(m_socket.get(), &QSslSocket::readyRead, this, &RealLink::onReadyRead);
    connect(m_socket.get(), &QSslSocket::disconnected, this, &RealLink::lost);
    // A refused or failed connection never gets as far as a disconnected signal, so it is caught
    // here. Errors while still connected are left alone, and lost() tolerates being called by both
    // signals.
    connect(m_socket.get(), &QSslSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            lost();
    });
}

// The flag goes first because abort() can emit disconnected, and lost() must not signal from an
// object being destroyed.
RealLink::~RealLink()
{
    m_closing = true;
    m_socket->abort();
}

QCoro::Task<> RealLink::launch(std::chrono::milliseconds wait)
{
    m_socket->connectToHostEncrypted(device().host, static_cast<quint16>(device().port));
    // An empty result means the wait ran out, and false means the launch failed or the connection
    // went. Both end the link for good, as m_closing is never cleared.
    const std::optional<bool> running = co_await qCoro(this, &RealLink::launchSettled, wait);
    if (!running || !*running) {
        m_closing = true;
        m_heartbeat.stop();
        m_socket->abort();
        if (m_identityChanged)
            throw CastIdentityChanged("the receiver presented another certificate than before");
        throw std::runtime_error("the receiver did not start its player");
    }
}

void RealLink::onEncrypted()
{
    if (m_trust) {
        // A missing certificate gives an empty digest and is refused like a changed one. Without a
        // trust store this whole check is skipped.
        const QByteArray digest = m_socket->peerCertificate().digest(QCryptographicHash::Sha256);
        if (digest.isEmpty() || m_trust->check(device().serviceName, digest) == CastTrust::Pin::changed) {
            // Both flags are set before anything is signalled: launch() reads the first to choose
            // its exception, and the second keeps the abort from settling the launch a second
            // time.
            m_identityChanged = true;
            m_closing = true;
            m_socket->abort();
            Q_EMIT launchSettled(false);
            return;
        }
    }
    // The receiver expects a virtual connection before other requests, so CONNECT goes ahead of
    // LAUNCH. The first PING follows one interval later.
    sendTo(kPlatform, QLatin1String(castns::kConnection), typed("CONNECT"));
    m_heartbeat.start();
    sendTo(kPlatform, QLatin1String(castns::kReceiver),
           QJsonObject{{QStringLiteral("type"), QStringLiteral("LAUNCH")},
                       {QStringLiteral("appId"), QLatin1String(kDefaultMediaReceiver)},
                       {QStringLiteral("requestId"), 1}});
}

// Until the player's transport is known, messages are dropped without notice, so callers wait for
// launch() to finish.
void RealLink::send(const QString &ns, const QJsonObject &payload)
{
    if (!m_transport.isEmpty())
        sendTo(m_transport, ns, payload);
}

void RealLink::sendTo(const QString &destination, const QString &ns, const QJsonObject &payload)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isEncrypted())
        m_socket->write(CastFrames::encode(CastEnvelope{kSender, destination, ns, payload}));
}

// One read can bring several frames or part of one; what is incomplete stays in m_frames. The loop
// stops as soon as a message has ended the link, so the frames behind it are not handled.
void RealLink::onReadyRead()
{
    m_frames.append(m_socket->readAll());
    while (const std::optional<CastEnvelope> envelope = m_frames.next()) {
        handle(*envelope);
        if (m_lost || m_closing)
            return;
    }
    if (m_frames.broken()) {
        // A frame larger than any a receiver sends: the peer is not trusted any further.
        m_socket->abort();
        lost();
    }
}

// Heartbeat and connection messages are consumed here. The others go on to the message signal,
// except a launch error before the player runs.
void RealLink::handle(const CastEnvelope &envelope)
{
    const QString type = envelope.payload.value(QStringLiteral("type")).toString();
    if (envelope.ns == QLatin1String(castns::kHeartbeat)) {
        if (type == QLatin1String("PING"))
            sendTo(envelope.source, envelope.ns, typed("PONG"));
        return;
    }
    if (envelope.ns == QLatin1String(castns::kConnection)) {
        if (type == QLatin1String("CLOSE")) {
            m_socket->abort();
            lost();
        }
        return;
    }
    // Looked at only until the player runs, so a later status cannot change the transport or
    // settle the launch again.
    if (envelope.ns == QLatin1String(castns::kReceiver) && !m_running) {
        if (type == QLatin1String("LAUNCH_ERROR")) {
            Q_EMIT launchSettled(false);
            return;
        }
        // Missing fields turn into an empty list, so a status without applications finds nothing
        // and the launch goes on waiting.
        const QJsonArray apps =
            envelope.payload.value(QStringLiteral("status")).toObject().value(QStringLiteral("applications")).toArray();
        for (const auto &app : apps) {
            const QJsonObject fields = app.toObject();
            const QString transport = fields.value(QStringLiteral("transportId")).toString();
            if (fields.value(QStringLiteral("appId")).toString() != QLatin1String(kDefaultMediaReceiver)
                || transport.isEmpty())
                continue;
            // The transport is stored and connected before the signal, since launch() may resume
            // inside it and its caller may send at once.
            m_transport = transport;
            m_running = true;
            sendTo(m_transport, QLatin1String(castns::kConnection), typed("CONNECT"));
            Q_EMIT launchSettled(true);
            break;
        }
    }
    Q_EMIT message(envelope.payload);
}

// Several signals can lead here for one loss, and only the first is reported. Before the player
// runs the loss fails the launch; afterwards it emits ended.
void RealLink::lost()
{
    m_heartbeat.stop();
    if (m_lost || m_closing)
        return;
    m_lost = true;
    if (!m_running)
        Q_EMIT launchSettled(false);
    else
        Q_EMIT ended();
}

QCoro::Task<> RealLink::close()
{
    if (m_closing)
        co_return;
    // Set before the CLOSE messages, so the disconnect they lead to is not reported as ended.
    // sendTo does not look at this flag and still writes them.
    m_closing = true;
    m_heartbeat.stop();
    if (m_lost || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_socket->abort();
        co_return;
    }
    if (!m_transport.isEmpty())
        sendTo(m_transport, QLatin1String(castns::kConnection), typed("CLOSE"));
    sendTo(kPlatform, QLatin1String(castns::kConnection), typed("CLOSE"));
    // Lets the CLOSE messages leave before the connection goes.
    m_socket->disconnectFromHost();
    // With nothing left to write the socket can disconnect at once, and waiting for a signal
    // already past would take the full two seconds. The same limit covers a receiver that does not
    // finish the disconnect.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(m_socket.get(), &QSslSocket::disconnected, std::chrono::milliseconds(2000));
    m_socket->abort();
}

} // namespace brintle
