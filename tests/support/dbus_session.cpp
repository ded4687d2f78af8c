/*
 * Runs a dbus-daemon whose files lie in a temporary folder and, on request, a gnome-keyring-daemon
 * as its client. start() learns the bus address from the daemon's output, and everything else
 * builds on it: environment() hands it to child processes and waitForName() connects to it. So
 * start() must succeed before the keyring is started or a name is awaited.
 */
#include "dbus_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace brintle::test {

namespace {

// No <servicedir>: nothing can be activated on demand.
constexpr const char *kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Does nothing for a process that was never created or has ended. Killing follows if 3 s pass
// after terminate(), with up to 3 s more to collect the process.
void stop(std::unique_ptr<QProcess> &process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

} // namespace

PrivateDbusSession::PrivateDbusSession()
{
    // The names match those used by environment() and by the bus configuration, which expects
    // "bus" to exist for its socket.
    for (const char *sub : {"home", "runtime", "data", "config", "cache", "bus"})
        QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
    // The XDG rules ask for a runtime folder that its owner alone can access (mode 0700).
    QFile::setPermissions(m_root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PrivateDbusSession::~PrivateDbusSession()
{
    // The keyring is a client of the bus, so it goes first.
    stop(m_keyring);
    stop(m_bus);
}

bool PrivateDbusSession::start()
{
    const QString configPath = m_root.filePath("bus.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = "cannot write the bus configuration";
        return false;
    }
    // With unix:dir the daemon chooses the socket's name inside the folder itself, which is why
    // the address is read back through --print-address instead of being built here.
    config.write(QString::fromLatin1(kBusConfig).arg(m_root.filePath("bus")).toUtf8());
    config.close();

    m_bus = std::make_unique<QProcess>();
    // Keeps stdout for the address line, so that a warning on stderr cannot be read as the
    // address. The stderr text is used for the error message.
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    m_bus->start("dbus-daemon", {"--print-address", "--nofork", "--config-file=" + configPath});
    if (!m_bus->waitForStarted(5000)) {
        m_error = "dbus-daemon did not start: " + m_bus->errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Waits for a whole line, because the address may arrive in pieces.
    while (!m_bus->canReadLine() && !deadline.hasExpired())
        m_bus->waitForReadyRead(100);
    // Drops the line end. If nothing came within 10 s the result is empty, which the next check
    // reports as a failure.
    m_address = QString::fromUtf8(m_bus->readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = "dbus-daemon gave no address: " + QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    return true;
}

bool PrivateDbusSession::startKeyring(const QString &password)
{
    m_keyring = std::make_unique<QProcess>();
    // Puts the keyring on the private bus and keeps its files in the temporary folders instead of
    // the user's own.
    m_keyring->setProcessEnvironment(environment());
    m_keyring->setProcessChannelMode(QProcess::MergedChannels);
    m_keyring->start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring->waitForStarted(5000)) {
        m_error = "gnome-keyring-daemon did not start: " + m_keyring->errorString();
        return false;
    }
    // The daemon unlocks once its input ends; nothing is written before the event loop runs, so
    // wait for the bytes here.
    m_keyring->write(password.toUtf8());
    m_keyring->waitForBytesWritten(5000);
    m_keyring->closeWriteChannel();
    // A running process is not enough: clients find the keyring by this bus name, so success means
    // the name is owned.
    if (!waitForName("org.freedesktop.secrets")) {
        m_error = QStringLiteral("the keyring never offered the Secret Service (%1, exit %2): %3")
                      .arg(m_keyring->state() == QProcess::Running ? "running" : "stopped")
                      .arg(m_keyring->exitCode())
                      .arg(QString::fromUtf8(m_keyring->readAll()));
        return false;
    }
    return true;
}

bool PrivateDbusSession::waitForName(const QString &name, int timeoutMs) const
{
    // Qt keeps connections by name and returns the existing one when a name is reused. The
    // object's address in the name keeps two sessions alive at the same time from sharing a probe.
    const QString connectionName = "brintle-test-probe-" + QString::number(reinterpret_cast<quintptr>(this));
    bool found = false;
    {
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, connectionName);
        const QDeadlineTimer deadline(timeoutMs);
        // A failed connection ends the loop at once with false, and interface() is not called on
        // it.
        while (probe.isConnected() && !deadline.hasExpired()) {
            if (probe.interface()->isServiceRegistered(name)) {
                found = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    // Called after the block above, so that no handle to the connection is left when it is closed.
    QDBusConnection::disconnectFromBus(connectionName);
    return found;
}

// Starts from the test's own environment, so PATH and the like carry over, and then overrides or
// removes what would lead out of the sandbox. The address is empty until start() has succeeded.
QProcessEnvironment PrivateDbusSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
    env.insert("HOME", m_root.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
    env.insert("XDG_DATA_HOME", m_root.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
    env.insert("XDG_CACHE_HOME", m_root.filePath("cache"));
    for (const char *hint : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(hint));
    return env;
}

} // namespace brintle::test
