#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace brintle::test {

// A D-Bus session bus of the test's own, with no service activation (an installed daemon is never
// started behind the test's back), and on request gnome-keyring's Secret Service, unlocked with a
// test password. Home and XDG folders live in a temporary folder; everything stops with the object.
class PrivateDbusSession
{
public:
    PrivateDbusSession();
    ~PrivateDbusSession();
    PrivateDbusSession(const PrivateDbusSession &) = delete;
    PrivateDbusSession &operator=(const PrivateDbusSession &) = delete;

    // Starts the bus daemon. False, with the reason in error(), when it does not come up.
    bool start();
    // Starts the keyring on the bus and waits until it owns the Secret Service name.
    bool startKeyring(const QString &password = QStringLiteral("pass"));
    // True once some connection owns the name on this bus.
    [[nodiscard]] bool waitForName(const QString &name, int timeoutMs = 10000) const;

    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QString error() const { return m_error; }
    // The environment a child process needs to live on this bus: bus address, home and XDG folders,
    // no desktop hints (they would steer a keychain client to another backend).
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QString m_address;
    QString m_error;
};

} // namespace brintle::test
