#pragma once

#include "cast_frame.h"
#include "cast_messages.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

class QSslSocket;

namespace brintle {

class CastTrust;

// The receiver presented another certificate than the one pinned for it.
class CastIdentityChanged : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The session with one receiver. The controller talks to it through this face, so tests of the
// sheet can put a link of their own in its place.
class CastLink : public QObject
{
    Q_OBJECT

public:
    explicit CastLink(CastDevice device, QObject *parent = nullptr) : QObject(parent), m_device(std::move(device)) {}

    [[nodiscard]] const CastDevice &device() const { return m_device; }

    // Connects and starts the receiver's media application; throws std::runtime_error when the
    // receiver does not report it running within `wait`.
    virtual QCoro::Task<> launch(std::chrono::milliseconds wait) = 0;
    // A message for the launched application on namespace `ns`.
    virtual void send(const QString &ns, const QJsonObject &payload) = 0;
    // Ends the session; never fails.
    virtual QCoro::Task<> close() = 0;

Q_SIGNALS:
    // Every JSON message the receiver sends, heartbeats aside.
    void message(const QJsonObject &payload);
    // The receiver ended the session (closed the connection or sent CLOSE), or the link broke.
    void ended();

private:
    CastDevice m_device;
};

// The link over the network: TLS to the device's resolved address and port, CONNECT on the
// connection namespace, PING every heartbeat (and PONG to the receiver's PINGs), LAUNCH of the
// default media receiver, then CONNECT to the application's transport, which media messages
// address; CLOSE when it ends.
//
// Receivers present self-signed certificates that no authority vouches for. With a trust store the
// first certificate a device presents is pinned by its service name, and a later other one ends
// the link before anything is sent (launch throws CastIdentityChanged); without one any is taken.
// The protocol's device authentication is not done. The stream address goes only to this device.
class RealLink final : public CastLink
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHeartbeat{5000};

    explicit RealLink(CastDevice device, std::chrono::milliseconds heartbeat = kHeartbeat,
                      std::shared_ptr<CastTrust> trust = nullptr, QObject *parent = nullptr);
    ~RealLink() override;

    QCoro::Task<> launch(std::chrono::milliseconds wait) override;
    void send(const QString &ns, const QJsonObject &payload) override;
    QCoro::Task<> close() override;

Q_SIGNALS:
    void launchSettled(bool running);

private:
    void onEncrypted();
    void onReadyRead();
    void handle(const CastEnvelope &envelope);
    void sendTo(const QString &destination, const QString &ns, const QJsonObject &payload);
    // The connection is gone from the receiver's side or broke: says so once.
    void lost();

    std::unique_ptr<QSslSocket> m_socket;
    std::shared_ptr<CastTrust> m_trust;
    CastFrames m_frames;
    QTimer m_heartbeat;
    QString m_transport;
    bool m_running = false;
    bool m_closing = false;
    bool m_lost = false;
    bool m_identityChanged = false;
};

} // namespace brintle
