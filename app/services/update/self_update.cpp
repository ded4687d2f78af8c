/*
 * Picks the release asset that fits a platform and installs a downloaded one over the running app.
 * pickAsset considers only archives that have a digest and a signature asset beside them. install
 * checks the app folder, has the archive staged on a worker thread, starts a separate helper
 * process and then lets this process quit. Until the helper has started, a failure is thrown as a
 * sentence for the user and the app keeps running.
 */
#include "services/update/self_update.h"

#include "engine/plugins/preferences_store.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/update/private_folder.h"
#include "services/update/release_key.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace brintle {

namespace {

// An asset that may be installed: it has a digest, a plain name and a signature beside it.
struct Candidate {
    // Lower case throughout, so the suffix tests ignore how a release spells its names.
    QString lowerName;
    // Both pointers lead into the asset list given to candidatesOf, so a candidate must not
    // outlive that list.
    const UpdateAsset *archive;
    const UpdateAsset *signature;
};

// A name with a separator could lead to another folder once it is joined to a path.
bool isPlainName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Candidates keep the order of the assets, which decides between several matches.
// "App-linux-x64.tar.gz" qualifies only if the list also holds that name with ".sig" added, in any
// case.
QList<Candidate> candidatesOf(const QList<UpdateAsset> &assets)
{
    QList<Candidate> found;
    for (const UpdateAsset &asset : assets) {
        if (!asset.sha256 || !isPlainName(asset.name))
            continue;
        const QString signatureName = asset.name.toLower() + QStringLiteral(".sig");
        for (const UpdateAsset &other : assets) {
            if (other.name.toLower() == signatureName && isPlainName(other.name)) {
                found.append({asset.name.toLower(), &asset, &other});
                break;
            }
        }
    }
    return found;
}

std::optional<UpdatePick> pickOf(const Candidate *candidate)
{
    if (!candidate)
        return std::nullopt;
    return UpdatePick{*candidate->archive, *candidate->signature};
}

const Candidate *firstEndingWith(const QList<Candidate> &candidates, QLatin1String suffix)
{
    for (const Candidate &candidate : candidates) {
        if (candidate.lowerName.endsWith(suffix))
            return &candidate;
    }
    return nullptr;
}

// The order of `abis` is the order of preference: a package for the first ABI wins over one for
// the second, wherever they stand in the list. A universal package comes next.
const Candidate *androidPackage(const QList<Candidate> &candidates, const QStringList &abis)
{
    QList<const Candidate *> packages;
    for (const Candidate &candidate : candidates) {
        if (candidate.lowerName.endsWith(QLatin1String(".apk")))
            packages.append(&candidate);
    }
    for (const QString &abi : abis) {
        const QString suffix = QLatin1Char('-') + abi.toLower() + QStringLiteral(".apk");
        for (const Candidate *package : std::as_const(packages)) {
            if (package->lowerName.endsWith(suffix))
                return package;
        }
    }
    for (const Candidate *package : std::as_const(packages)) {
        if (package->lowerName.contains(QLatin1String("universal")))
            return package;
    }
    // A lone package is taken whatever its name says. With several and no match there is no pick
    // rather than a guess.
    return packages.size() == 1 ? packages.first() : nullptr;
}

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat): with the
// process id it names this process and no later one that is given the same id.
std::optional<QByteArray> startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks and parentheses; the fields follow its last ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // The first entry after the ")" is field 3, so field 22 has index 22 - 3 = 19 and at least 20
    // entries are needed.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // Fields 3 onwards; the start time is the 22nd.
    if (fields.size() < 20)
        return std::nullopt;
    // The conversion only checks that the field is a number; the text itself is handed on
    // unchanged.
    bool number = false;
    (void)fields.at(19).toULongLong(&number);
    return number ? std::optional(fields.at(19)) : std::nullopt;
}

// Errors are swallowed because this runs while another failure is about to be reported, and that
// one must reach the user.
void removeStaging(const QString &staging)
{
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(staging).toStdString(), ignored);
}

} // namespace

std::optional<UpdateTarget> currentUpdateTarget()
{
#ifdef Q_OS_LINUX
    // Without a built-in key no target is offered, so the platform alone is not enough.
    if (!builtInReleaseKey().isEmpty())
        return UpdateTarget::linux;
#endif
    return std::nullopt;
}

std::optional<UpdatePick> pickAsset(const QList<UpdateAsset> &assets, UpdateTarget target, const QStringList &abis)
{
    const QList<Candidate> candidates = candidatesOf(assets);
    switch (target) {
    case UpdateTarget::macos:
        return pickOf(firstEndingWith(candidates, QLatin1String("-macos.zip")));
    case UpdateTarget::linux:
        return pickOf(firstEndingWith(candidates, QLatin1String("-linux-x64.tar.gz")));
    case UpdateTarget::windows:
        return pickOf(firstEndingWith(candidates, QLatin1String("-windows-x64.zip")));
    case UpdateTarget::android:
        return pickOf(androidPackage(candidates, abis));
    }
    return std::nullopt;
}

QString SelfUpdate::downloadDir()
{
    return downloadDirIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

// Creates the folder as well as naming it, and throws when PrivateFolder refuses it. The
// descriptor closes on return; the folder stays.
QString SelfUpdate::downloadDirIn(const QString &cacheRoot)
{
    // Without a cache folder the path would start at the root of the disk.
    if (cacheRoot.isEmpty())
        throw std::runtime_error(
            tr(QStringLiteral("Brintle has no cache folder to download updates into.")).toStdString());
    const PrivateFolder folder(cacheRoot + QStringLiteral("/update"));
    return folder.path();
}

// The parameters are taken by value because the coroutine still needs them after it was suspended,
// when the caller's own objects may be gone.
QCoro::Task<void> SelfUpdate::install(QString file, UpdateAsset archive, UpdateTarget target, InstallOptions options)
{
    if (target != UpdateTarget::linux)
        fail(tr(QString::fromUtf8(kUpdateNoInstaller)));

    // The app folder is the install root: bin/brintle and lib/libApp.so swap together.
    const QString executable =
        QFileInfo(options.executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : options.executablePath)
            .canonicalFilePath();
    // The canonical path has its links resolved, so an app started through a link is replaced
    // where it really lies. For /opt/brintle/bin/brintle this is /opt/brintle/bin and the app
    // folder is /opt/brintle.
    const QFileInfo binFolder(QFileInfo(executable).path());
    if (executable.isEmpty() || binFolder.fileName() != QLatin1String("bin"))
        fail(tr(QStringLiteral("Could not find the app to replace. Install the new version by hand.")));
    const QString appFolder = binFolder.path();
    // Tested before staging, so a folder that cannot be changed is reported before any work is
    // done.
    _checkWritable(appFolder);
    // The staging folder and the old version's place are beside the app folder.
    _checkWritable(QFileInfo(appFolder).path());

    const qint64 pid = options.processId > 0 ? options.processId : QCoreApplication::applicationPid();
    const std::optional<QByteArray> started = startTimeOf(pid);
    if (!started)
        fail(tr(QString::fromUtf8(kUpdateNotStarted)));
    const QString helper = options.helperPath.isEmpty()
        ? QDir(binFolder.filePath()).filePath(QStringLiteral("brintle-update"))
        : options.helperPath;

    // The worker hands back plain values: an exception would lose its sentence crossing over.
    struct Staged {
        QString path;
        QString error;
    };
    // Only the values the worker needs are copied into it; the quit function and the preferences
    // stay out of the other thread.
    QFuture<Staged> staging =
        QtConcurrent::run([file, archive, key = options.publicKey, appFolder, limits = options.limits] {
            try {
                return Staged{stageVerifiedUpdate(file, archive, key, appFolder, limits), {}};
            } catch (const std::exception &error) {
                return Staged{{}, QString::fromUtf8(error.what())};
            }
        });
    const Staged result = co_await staging;
    if (!result.error.isEmpty())
        fail(result.error);
    const QString &staged = result.path;

    // An argument list, no shell: the folders may hold any character.
    const QStringList arguments = {QString::number(pid), QString::fromLatin1(*started), appFolder, staged,
                                   QString::number(options.settleTime.count())};
    // The order of the arguments is a contract with the helper. It starts in the root folder so
    // that its working directory does not lie in the app folder being replaced.
    if (!QProcess::startDetached(helper, arguments, QDir::rootPath())) {
        // No helper is there to take the staged version over, so it would be left lying beside the
        // app.
        removeStaging(staged);
        fail(tr(QString::fromUtf8(kUpdateNotStarted)));
    }
    // Reached only once the helper has started. It sets a timer and returns, so the task finishes
    // before the app quits.
    _quitSoon(options.preferences, options.quitDelay, std::move(options.quit));
}

// Tries the real operations instead of reading permission bits, which say nothing of a read-only
// or full disk.
bool SelfUpdate::_writable(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".brintle-write-test")));
    // O_NOFOLLOW makes a link with the probe's name fail instead of emptying the file it points
    // to. A probe left from an earlier run is simply reused.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Each step runs even if the one before failed, so the descriptor is closed and the probe
    // removed in any case; the results are joined at the end.
    const bool written = ::write(fd, "x", 1) == 1;
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(probe.constData()) == 0;
    return written && closed && removed;
}

void SelfUpdate::_checkWritable(const QString &folder)
{
    if (!_writable(folder))
        fail(
            trf(QStringLiteral("Brintle cannot change the files in {folder}. Move it to a folder you own, or run it as "
                               "an administrator."),
                {{QStringLiteral("folder"), folder}}));
}

void SelfUpdate::_quitSoon(const std::shared_ptr<PreferencesStore> &preferences, std::chrono::milliseconds delay,
                           std::function<void()> quit)
{
    // Saved at once in case the process does not live the delay out, and again at the end for
    // what changed meanwhile.
    if (preferences)
        preferences->flush();
    // An empty function means the normal end of the application's event loop with code 0.
    if (!quit)
        quit = [] { QCoreApplication::exit(0); };
    // The captured pointer keeps the preferences alive through the delay. With the application
    // object as context, the timer's function is dropped if that object goes first.
    QTimer::singleShot(delay, QCoreApplication::instance(), [preferences, quit = std::move(quit)] {
        if (preferences)
            preferences->flush();
        quit();
    });
}

} // namespace brintle
