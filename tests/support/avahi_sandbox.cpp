/*
 * Brings up a chain of child processes in which each link needs the one before it: a bus daemon on
 * a socket in a temporary folder, an avahi-daemon on that bus, then one avahi-publish per
 * announced service. start() builds the first two and must succeed before publish(), which reuses
 * the bus address stored there. Readiness is judged from outside, by the socket file, log lines
 * and the bus name, with deadlines. Teardown runs the chain backwards.
 */
#include "support/avahi_sandbox.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace brintle::test {

namespace {

// A system bus that lets the daemon own its name and anyone talk to it.
constexpr const char *kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// The daemon is held to IPv4 on the loopback interface. D-Bus stays enabled because avahi-publish
// and the name check in start() both reach the daemon that way.
constexpr const char *kDaemonConfig = R"([server]
host-name=brintle-sandbox
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
)";

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Accepts null and a process that has already ended. Otherwise it allows 3 s after the polite
// request before killing, so one stubborn process can hold up the caller for about 6 s.
void stop(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

// Waits for a line containing `marker` on the process's output.
bool waitForLine(QProcess &process, const QString &marker, int limitMs, QString *seen)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(100);
        *seen += QString::fromUtf8(process.readAll());
        // Output piles up in `seen` and is searched as a whole, so a marker split over two reads
        // is still found.
        if (seen->contains(marker))
            return true;
        // Checked after the read, so the last words of a process that has just exited are still
        // searched.
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

} // namespace

AvahiSandbox::AvahiSandbox() = default;

AvahiSandbox::~AvahiSandbox()
{
    for (auto &publisher : m_publishers)
        stop(publisher.get());
    stop(m_daemon.get());
    stop(m_bus.get());
}

bool AvahiSandbox::start()
{
    if (geteuid() != 0) {
        m_error = "the daemon needs root to run in a network namespace of its own";
        return false;
    }
    // Paths are stored in the order of the tool list below, and the script further down picks
    // found[2] (avahi-daemon) and found[4] (ip) by position. A tool inserted before either one
    // shifts those indexes.
    QStringList found;
    for (const char *tool : {"dbus-daemon", "unshare", "avahi-daemon", "avahi-publish", "ip"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"});
        if (path.isEmpty()) {
            m_error = QString::fromLatin1(tool) + " is not installed";
            return false;
        }
        found << path;
    }
    const QString socket = m_root.filePath("system_bus");
    if (!writeFile(m_root.filePath("bus.conf"), QString::fromLatin1(kBusConfig).arg(socket).toUtf8())
        || !writeFile(m_root.filePath("avahi.conf"), kDaemonConfig)) {
        m_error = "cannot write the configuration";
        return false;
    }
    m_bus = std::make_unique<QProcess>();
    m_bus->start("dbus-daemon", {"--nofork", "--config-file=" + m_root.filePath("bus.conf")});
    const QDeadlineTimer busUp(5000);
    // waitForFinished(50) doubles as the pause between looks at the socket, and the loop ends
    // early if the bus daemon exits.
    while (!QFile::exists(socket) && !busUp.hasExpired() && m_bus->state() != QProcess::NotRunning)
        m_bus->waitForFinished(50);
    if (!QFile::exists(socket)) {
        m_error = "the private system bus did not start: " + QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    m_busAddress = "unix:path=" + socket;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_busAddress);
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // Its own network with only the loopback, and its own /run for its pid file and socket.
    const QString script = found[4] + " link set lo up && mount -t tmpfs tmpfs /run && exec " + found[2] + " -f '"
        + m_root.filePath("avahi.conf") + "' --no-drop-root --no-chroot --no-rlimits";
    // Without --fork, unshare becomes the shell, and the shell's exec becomes the daemon, so
    // terminate() on m_daemon reaches avahi-daemon itself. The bus socket is a path in the file
    // system, so it stays reachable from the new network namespace.
    m_daemon->start("unshare", {"--net", "--mount", "sh", "-c", script});
    QString seen;
    if (!waitForLine(*m_daemon, "Server startup complete", 10000, &seen)) {
        m_error = "avahi-daemon did not start in its own network namespace: " + seen.trimmed().right(400);
        return false;
    }
    // Served once its name is on the bus.
    bool named = false;
    {
        // The inner block drops this handle before disconnectFromBus() closes the named
        // connection.
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("avahi-sandbox"));
        const QDeadlineTimer deadline(10000);
        while (!(named = bus.isConnected() && bus.interface()->isServiceRegistered("org.freedesktop.Avahi"))
               && !deadline.hasExpired())
            QThread::msleep(50);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("avahi-sandbox"));
    if (!named)
        m_error = "avahi-daemon never took its name on the private bus";
    return named;
}

void AvahiSandbox::withdrawAll()
{
    // A service is announced for as long as its avahi-publish runs, so ending the process
    // withdraws it.
    for (auto &publisher : m_publishers)
        stop(publisher.get());
    m_publishers.clear();
}

bool AvahiSandbox::publish(const QString &name, const QString &type, int port, const QStringList &txt)
{
    auto publisher = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_busAddress);
    publisher->setProcessEnvironment(environment);
    publisher->setProcessChannelMode(QProcess::MergedChannels);
    publisher->start("avahi-publish", QStringList{"-s", name, type, QString::number(port)} + txt);
    QString seen;
    const bool established = waitForLine(*publisher, "Established under name", 10000, &seen);
    if (!established)
        m_error = "avahi-publish: " + seen.trimmed();
    // Kept even when nothing was established, so a process that is still running gets stopped with
    // the others.
    m_publishers.push_back(std::move(publisher));
    return established;
}

} // namespace brintle::test
