#pragma once

#include "models/media.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace brintle {

// How long a phone may send a login before the page stops answering.
inline constexpr std::chrono::milliseconds kPairingLifetime = std::chrono::minutes(10);
// Wrong PINs a session takes before it refuses every form.
inline constexpr int kPairingTries = 5;
// The largest form the page reads; one byte more is refused unread.
inline constexpr std::size_t kPairingBodyBytes = 16384;

// The address the phone page is offered on, from the device's IPv4 addresses in the order the
// system lists them: the first in a home-network range (192.168/16, 10/8, 172.16/12), else the
// first of the rest. Loopback, link-local and IPv6 addresses do not count; none when nothing is
// left.
[[nodiscard]] std::optional<QString> pairingAddress(const QStringList &addresses);
// The addresses of the device's interfaces that are up, interface by interface.
[[nodiscard]] QStringList deviceAddresses();

struct PairingOptions {
    // Where the page listens and what its address names; none: pairingAddress of the device.
    std::optional<QString> host;
    std::chrono::milliseconds lifetime = kPairingLifetime;
    // The device's addresses; unset: deviceAddresses.
    std::function<QStringList()> addresses;
};

// One pairing: a small HTTP server on the home network that serves the phone page, checks the
// PIN and turns each accepted form into a Source. It listens on the one address it offers,
// serves on threads of its own and hands sources to the thread that started it. The owner
// closes it; its lifetime closes it too.
class PairingSession : public QObject
{
    Q_OBJECT

public:
    ~PairingSession() override;
    PairingSession(const PairingSession &) = delete;
    PairingSession &operator=(const PairingSession &) = delete;

    // "http://", the address, ":" and the port.
    [[nodiscard]] const QString &url() const { return m_url; }
    // Four digits, 1000 to 9999.
    [[nodiscard]] const QString &pin() const { return m_pin; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] bool isClosed() const { return m_closed; }

    // Stops listening at once and ends the session; later calls do nothing.
    void close();

Q_SIGNALS:
    // One accepted form, on the thread that started the session, never after close.
    void sourceReceived(const brintle::Source &source);
    void closed();

private:
    struct Server;
    friend QCoro::Task<std::unique_ptr<PairingSession>> startPairing(PairingOptions options);

    PairingSession();
    void deliver(const Source &source);

    std::shared_ptr<Server> m_server;
    QTimer *m_expiry = nullptr;
    QString m_url;
    QString m_pin;
    int m_port = 0;
    bool m_closed = false;
};

// Starts a session; none when no host is given and the device has no address to offer.
// Throws when the server cannot listen.
QCoro::Task<std::unique_ptr<PairingSession>> startPairing(PairingOptions options = {});

} // namespace brintle
