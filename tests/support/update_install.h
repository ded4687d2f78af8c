#pragma once

// An installed version 1 of Brintle for the self-update tests: the app folder in a temporary
// place, a stand-in program that notes when it starts and ends, the real update helper beside
// it, and a signed version 2. A test that includes this links libarchive and libsodium, and
// needs brintle-update built.

#include "services/update/self_update.h"
#include "support/await_task.h"
#include "support/program_run.h"
#include "support/update_archives.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>

namespace brintle::test {

// A release archive's bytes and its detached signature.
struct SignedArchive {
    QByteArray bytes;
    QByteArray signature;
};

// The Linux archive of release 2.0.0.
inline const QString kLinuxArchive = QStringLiteral("brintle-2.0.0-linux-x64.tar.gz");

// Runs the event loop until `done` holds or `limit` passes.
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The lines the version programs wrote: "<version> <pid>" and "<version> ended".
inline QStringList linesOf(const QString &log)
{
    return QString::fromUtf8(contentOf(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QString startedVersion(const QString &line)
{
    return line.endsWith(QLatin1String(" ended")) ? QString() : line.section(QLatin1Char(' '), 0, 0);
}

inline pid_t parentOf(pid_t pid)
{
    const QByteArray stat = contentOf(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    // After the name: the state, then the parent's id.
    return close < 0 ? 0 : pid_t(stat.mid(close + 2).split(' ').value(1).toInt());
}

// An installed version 1 below a folder named `place`, with the real update helper in bin/,
// a signed version 2 in the download folder, and the version programs' log.
class InstallFixture
{
public:
    explicit InstallFixture(const QString &place)
    {
        // Programs that the helper starts become this process's children when the helper ends.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        EXPECT_TRUE(m_root.isValid() && m_work.isValid());
        m_app = m_root.filePath(place) + QStringLiteral("/brintle");
        writeFile(m_app + QStringLiteral("/bin/brintle"), versionProgram(QStringLiteral("v1"), log()),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(
            QFile::copy(builtProgram(QStringLiteral("brintle-update")), m_app + QStringLiteral("/bin/brintle-update")));
        writeFile(m_app + QStringLiteral("/lib/libApp.so"), "library v1");
        m_before = snapshotOf(m_app);
    }
    ~InstallFixture()
    {
        // Every version program still running, the ones the helper started included: they are
        // this process's own through the subreaper, so no unrelated process that took over an
        // ended one's id is touched.
        for (const QString &line : linesOf(log())) {
            const pid_t pid = line.section(QLatin1Char(' '), 1, 1).toInt();
            if (startedVersion(line).isEmpty() || pid <= 0 || pid == m_old.processId())
                continue;
            // One the helper started becomes ours when the helper ends, a moment after starting it.
            waitUntil([pid] { return parentOf(pid) == 0 || parentOf(pid) == ::getpid(); }, std::chrono::seconds(30));
            if (parentOf(pid) == ::getpid()) {
                // The helper starts it in a session of its own: its sleep goes with it.
                ::kill(::getpgid(pid) == pid ? -pid : pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        if (m_old.state() != QProcess::NotRunning) {
            m_old.kill();
            m_old.waitForFinished();
        }
    }
    InstallFixture(const InstallFixture &) = delete;
    InstallFixture &operator=(const InstallFixture &) = delete;

    [[nodiscard]] QString log() const { return m_work.filePath(QStringLiteral("log")); }
    [[nodiscard]] const QString &app() const { return m_app; }
    [[nodiscard]] QString place() const { return QFileInfo(m_app).path(); }
    [[nodiscard]] const QMap<QString, QByteArray> &before() const { return m_before; }

    [[nodiscard]] QStringList startedVersions() const
    {
        QStringList versions;
        for (const QString &line : linesOf(log())) {
            if (!startedVersion(line).isEmpty())
                versions.append(startedVersion(line));
        }
        return versions;
    }

    // The release archive of `members` and its signature with the fixture's key.
    [[nodiscard]] SignedArchive sign(const std::vector<TarMember> &members) const
    {
        SignedArchive release;
        release.bytes = makeTarGz(members);
        release.signature = QByteArray::fromStdString(m_key.sign(release.bytes));
        return release;
    }

    // Downloads `members` as a signed release archive; returns the asset the list named.
    UpdateAsset download(const std::vector<TarMember> &members)
    {
        const SignedArchive release = sign(members);
        m_archive = m_work.filePath(kLinuxArchive);
        writeFile(m_archive, release.bytes);
        writeFile(m_archive + QStringLiteral(".sig"), release.signature);
        return {kLinuxArchive, QStringLiteral("https://dl.test/") + kLinuxArchive, release.bytes.size(),
                sha256Hex(release.bytes)};
    }

    [[nodiscard]] const QByteArray &publicKey() const { return m_key.publicKey; }

    // Starts version 1 as the running program, as the user would.
    void startOld()
    {
        m_old.start(m_app + QStringLiteral("/bin/brintle"), {});
        ASSERT_TRUE(m_old.waitForStarted());
        ASSERT_TRUE(waitUntil([this] { return startedVersions() == QStringList{QStringLiteral("v1")}; }));
    }

    // `options` for installing in place of the running version 1, with the fixture's key;
    // quitting ends version 1.
    [[nodiscard]] InstallOptions prepare(InstallOptions options = {})
    {
        options.executablePath = m_app + QStringLiteral("/bin/brintle");
        options.processId = m_old.processId();
        options.publicKey = m_key.publicKey;
        options.quit = [this] {
            ++m_quits;
            m_old.terminate();
        };
        return options;
    }

    // Installs the downloaded archive in place of the running version 1.
    QString install(const UpdateAsset &asset, InstallOptions options = {})
    {
        options = prepare(std::move(options));
        try {
            awaitTask(SelfUpdate::install(m_archive, asset, UpdateTarget::linux, options));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    [[nodiscard]] int quits() const { return m_quits; }

    // What the folder holding the app folder holds.
    [[nodiscard]] QStringList besideApp() const
    {
        return QDir(place()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    KeyPair m_key;
    QTemporaryDir m_root;
    QTemporaryDir m_work;
    QString m_app;
    QString m_archive;
    QMap<QString, QByteArray> m_before;
    QProcess m_old;
    int m_quits = 0;
};

} // namespace brintle::test
