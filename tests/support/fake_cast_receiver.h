#pragma once

// A cast receiver on 127.0.0.1 over TLS, with a certificate made for the run, that speaks the
// messages of a receiver running the default media application and records every message it
// gets. It can withhold its status, answer a load with IDLE/ERROR, hold back media status, send
// what it likes, or close the connection. It lives on the test's thread.

#include "services/cast/cast_frame.h"
#include "services/cast/cast_messages.h"
#include "support/tls_files.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

namespace brintle::test {

class FakeCastReceiver : public QTcpServer
{
    Q_OBJECT

public:
    struct Message {
        QString source;
        QString destination;
        QString ns;
        QJsonObject payload;
        [[nodiscard]] QString type() const { return payload.value(QStringLiteral("type")).toString(); }
    };

    static constexpr char kTransport[] = "web-5";
    static constexpr qint64 kMediaSession = 7;

    explicit FakeCastReceiver(QObject *parent = nullptr);

    // A device at this receiver's address, as a search would report it.
    [[nodiscard]] CastDevice device(const QString &serviceName = QStringLiteral("Chromecast-1"),
                                    const QString &displayName = QStringLiteral("Chromecast - Living Room")) const;

    // Every message received, over all connections, in order.
    [[nodiscard]] const QList<Message> &messages() const { return m_messages; }
    // The messages of one type, such as "LOAD".
    [[nodiscard]] QList<Message> ofType(const QString &type) const;
    [[nodiscard]] int connections() const { return m_connections; }
    // A connection is open now.
    [[nodiscard]] bool linked() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

    // No receiver status after LAUNCH: the sender never hears that the application runs.
    bool withholdStatus = false;
    // Loads are answered with a media status; with `idleError` it is IDLE with the reason ERROR.
    bool answerLoads = true;
    bool idleError = false;

    // Sends a media status with the player state; a pause or a play request is answered so.
    void sendMediaStatus(const QString &playerState);
    // A message with any payload text on the media namespace.
    void sendPayload(const QByteArray &text);
    // Raw bytes as they are, such as an oversized frame.
    void sendRaw(const QByteArray &bytes);
    void sendPing();
    // The receiver drops the connection.
    void hangUp();

Q_SIGNALS:
    void received();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadyRead();
    void handle(const CastEnvelope &envelope);
    void reply(const QString &ns, const QString &destination, const QJsonObject &payload);

    TlsFiles m_tls;
    QPointer<QSslSocket> m_socket;
    CastFrames m_frames;
    QList<Message> m_messages;
    int m_connections = 0;
};

} // namespace brintle::test
