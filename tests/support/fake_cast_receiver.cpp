/*
 * Accepts TLS connections and answers cast messages with fixed replies. Bytes go from
 * onReadyRead() through m_frames to handle(), which records each envelope, answers some types and
 * emits received(). Whatever is sent leaves through sendRaw(). Only the newest connection is
 * served, while the recorded messages and the connection count span all of them. The public flags
 * are read as each message arrives, so a test can change them between messages.
 */
#include "support/fake_cast_receiver.h"

#include <QFile>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslKey>

#include <stdexcept>

namespace brintle::test {

namespace {

// The sender id for the receiver and heartbeat namespaces; messages on other namespaces come from
// kTransport.
const QString kPlatform = QStringLiteral("receiver-0");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace

FakeCastReceiver::FakeCastReceiver(QObject *parent) : QTcpServer(parent), m_tls(QStringLiteral("receiver.test"))
{
    // Port 0 lets the system choose a free port, which device() then reports through serverPort().
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the fake receiver cannot listen");
}

CastDevice FakeCastReceiver::device(const QString &serviceName, const QString &displayName) const
{
    return CastDevice{serviceName, displayName, QStringLiteral("127.0.0.1"), serverPort()};
}

QList<FakeCastReceiver::Message> FakeCastReceiver::ofType(const QString &type) const
{
    QList<Message> found;
    for (const Message &message : m_messages) {
        if (message.type() == type)
            found.append(message);
    }
    return found;
}

void FakeCastReceiver::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_connections;
    // A new connection replaces the old one. Aborting also leads to the old socket's deletion,
    // through its disconnected signal.
    if (m_socket)
        m_socket->abort();
    m_socket = socket;
    // A fresh decoder keeps half a frame left by the previous connection from being joined to this
    // one's first bytes.
    m_frames = CastFrames();
    // The certificate and key have to be in place before startServerEncryption() begins the
    // handshake.
    socket->setLocalCertificate(QSslCertificate(readAll(m_tls.certificate())));
    socket->setPrivateKey(QSslKey(readAll(m_tls.key()), QSsl::Ec));
    connect(socket, &QSslSocket::readyRead, this, &FakeCastReceiver::onReadyRead);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void FakeCastReceiver::onReadyRead()
{
    auto *socket = qobject_cast<QSslSocket *>(sender());
    // Data still arriving from a replaced socket must not enter the current connection's decoder.
    if (socket != m_socket)
        return;
    m_frames.append(socket->readAll());
    // One read can bring several messages, so they are taken until none is complete.
    while (const std::optional<CastEnvelope> envelope = m_frames.next())
        handle(*envelope);
}

void FakeCastReceiver::handle(const CastEnvelope &envelope)
{
    // Recorded before any flag is looked at, so a LAUNCH or LOAD left unanswered still shows up in
    // messages().
    m_messages.append(Message{envelope.source, envelope.destination, envelope.ns, envelope.payload});
    const QString type = envelope.payload.value(QStringLiteral("type")).toString();
    if (envelope.ns == QLatin1String(castns::kHeartbeat) && type == QLatin1String("PING")) {
        reply(envelope.ns, envelope.source, QJsonObject{{QStringLiteral("type"), QStringLiteral("PONG")}});
    } else if (type == QLatin1String("LAUNCH") && !withholdStatus) {
        const QJsonObject app{{QStringLiteral("appId"), QLatin1String(kDefaultMediaReceiver)},
                              {QStringLiteral("displayName"), QStringLiteral("Default Media Receiver")},
                              {QStringLiteral("sessionId"), QStringLiteral("session-1")},
                              {QStringLiteral("transportId"), QLatin1String(kTransport)}};
        // The request id is echoed so that the sender can match this status to its LAUNCH.
        reply(QLatin1String(castns::kReceiver), envelope.source,
              QJsonObject{{QStringLiteral("type"), QStringLiteral("RECEIVER_STATUS")},
                          {QStringLiteral("requestId"), envelope.payload.value(QStringLiteral("requestId"))},
                          {QStringLiteral("status"), QJsonObject{{QStringLiteral("applications"), QJsonArray{app}}}}});
    } else if (type == QLatin1String("LOAD") && answerLoads) {
        sendMediaStatus(idleError ? QStringLiteral("IDLE") : QStringLiteral("PLAYING"));
    } else if (type == QLatin1String("PAUSE")) {
        sendMediaStatus(QStringLiteral("PAUSED"));
    } else if (type == QLatin1String("PLAY")) {
        sendMediaStatus(QStringLiteral("PLAYING"));
    }
    // Emitted after recording and replying, for unanswered messages too.
    Q_EMIT received();
}

void FakeCastReceiver::reply(const QString &ns, const QString &destination, const QJsonObject &payload)
{
    const bool platform = ns == QLatin1String(castns::kReceiver) || ns == QLatin1String(castns::kHeartbeat);
    sendRaw(
        CastFrames::encode(CastEnvelope{platform ? kPlatform : QLatin1String(kTransport), destination, ns, payload}));
}

void FakeCastReceiver::sendMediaStatus(const QString &playerState)
{
    QJsonObject status{{QStringLiteral("mediaSessionId"), kMediaSession}, {QStringLiteral("playerState"), playerState}};
    // The reason needs both conditions: an IDLE status sent while idleError is false carries none.
    if (playerState == QLatin1String("IDLE") && idleError)
        status.insert(QStringLiteral("idleReason"), QStringLiteral("ERROR"));
    reply(QLatin1String(castns::kMedia), QStringLiteral("sender-0"),
          QJsonObject{{QStringLiteral("type"), QStringLiteral("MEDIA_STATUS")},
                      {QStringLiteral("status"), QJsonArray{status}}});
}

void FakeCastReceiver::sendPayload(const QByteArray &text)
{
    // The text skips QJsonObject, so a test can send a payload that is not valid JSON.
    sendRaw(CastFrames::encodeText(QLatin1String(kTransport), QStringLiteral("sender-0"), QLatin1String(castns::kMedia),
                                   text));
}

void FakeCastReceiver::sendRaw(const QByteArray &bytes)
{
    // Before the handshake is complete, or with no connection, the bytes are dropped silently.
    if (m_socket && m_socket->isEncrypted())
        m_socket->write(bytes);
}

void FakeCastReceiver::sendPing()
{
    sendRaw(CastFrames::encode(CastEnvelope{kPlatform, QStringLiteral("sender-0"), QLatin1String(castns::kHeartbeat),
                                            QJsonObject{{QStringLiteral("type"), QStringLiteral("PING")}}}));
}

void FakeCastReceiver::hangUp()
{
    // Unlike abort(), this lets data already queued go out before the connection closes.
    if (m_socket)
        m_socket->disconnectFromHost();
}

} // namespace brintle::test
