#pragma once

// A real avahi-daemon of the test's own: a private system bus, and the daemon in a network and
// mount namespace of its own (only its loopback, its own /run), so it neither sees nor answers
// the machine's network and leaves any installed daemon alone. avahi-publish announces services
// through it. Needs root and unshare; start() says why when it cannot run. The D-Bus library
// reads the system bus address once per process, so a test program keeps one sandbox.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace brintle::test {

class AvahiSandbox
{
public:
    AvahiSandbox();
    ~AvahiSandbox();
    AvahiSandbox(const AvahiSandbox &) = delete;
    AvahiSandbox &operator=(const AvahiSandbox &) = delete;

    // Starts the bus and the daemon and waits until the daemon serves. False, with the reason in
    // error(), when this machine cannot run it.
    bool start();
    // Announces a service until the sandbox ends; true once the daemon established it.
    bool publish(const QString &name, const QString &type, int port, const QStringList &txt);

    // Withdraws every announcement.
    void withdrawAll();

    // The system bus address for the search's client (DBUS_SYSTEM_BUS_ADDRESS).
    [[nodiscard]] QString busAddress() const { return m_busAddress; }
    [[nodiscard]] QString error() const { return m_error; }

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_publishers;
    QString m_busAddress;
    QString m_error;
};

} // namespace brintle::test
