/*
 * Records the steps of a playback in a session file that is removed when the playback ends
 * properly. A file still present at the next start therefore becomes the pending report. initIn
 * must succeed first, since without a session path writes are dropped; then begin starts the file,
 * mark and log append to it, and end turns it into the last log. All of them share one state
 * behind one mutex.
 */
#include "services/diagnostics/crash_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTime>

#include <algorithm>

namespace brintle {

namespace {

struct GuardState {
    // Message handlers may log from any thread; the lock keeps lines whole.
    QMutex mutex;
    // Set only once initIn has fully succeeded; while it is empty, nothing is recorded.
    std::optional<QString> sessionFile;
    QString lastLogFile;
    // Counts UTF-16 units, not bytes: an "é" adds 1 here but 2 bytes to the file.
    qsizetype written = 0;
    std::optional<CrashReport> pending;
};

GuardState &state()
{
    static GuardState instance;
    return instance;
}

QString line(const QString &entry)
{
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1String("] ")
        + entry + QLatin1Char('\n');
}

// Appends (or, when `replace`, starts the file with) one entry, flushed before returning.
// The written count grows only when the whole line reached the file.
void writeEntry(GuardState &s, const QString &entry, bool replace)
{
    // The file is opened and closed for each entry, so no handle stays open between calls.
    if (!s.sessionFile)
        return;
    const QString text = line(entry);
    const QByteArray bytes = text.toUtf8();
    QFile file(*s.sessionFile);
    if (!file.open(replace ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append))
        return;
    // What played can name a provider's addresses: for this user only.
    if (replace)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return;
    s.written = replace ? text.size() : s.written + text.size();
}

// `text` is assigned only after a complete read; on failure the caller's value is untouched.
bool readText(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so only the error state tells a partial
    // read from a full one.
    if (file.error() != QFileDevice::NoError)
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

// The new text goes to a temporary file that replaces the old one on commit, so a failed write
// leaves the previous content in place.
bool replaceText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QString CrashGuard::sessionFileName()
{
    return QStringLiteral("playback.session");
}

QString CrashGuard::lastLogFileName()
{
    return QStringLiteral("last_playback.log");
}

void CrashGuard::init()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        GuardState &s = state();
        // Locked only inside this branch: initIn takes the same non-recursive mutex, and holding
        // it across that call would deadlock.
        QMutexLocker lock(&s.mutex);
        s.sessionFile.reset();
        s.lastLogFile.clear();
        s.pending.reset();
        s.written = 0;
        return;
    }
    initIn(folder);
}

void CrashGuard::initIn(const QString &folder)
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    s.pending.reset();
    s.written = 0;
    // Cleared up front so that every early return below leaves recording off.
    s.sessionFile.reset();

    if (!QDir().mkpath(folder))
        return;
    const QDir dir(folder);
    const QString session = dir.filePath(sessionFileName());
    // Set before the leftover is handled, so lastLog can still read the older log if that fails.
    s.lastLogFile = dir.filePath(lastLogFileName());

    if (QFileInfo::exists(session)) {
        QString text;
        // Recording stays off when the leftover cannot be read; otherwise the next begin would
        // truncate it.
        if (!readText(session, text))
            return;
        // The report is kept even when moving the file fails, so the user still hears of the crash.
        if (!isBlank(text))
            s.pending.emplace(text);
        // The leftover is removed only after its copy is written. If either step fails, it stays
        // on disk for the next start.
        if (!replaceText(s.lastLogFile, text) || !QFile::remove(session))
            return;
    }
    s.sessionFile = session;
}

void CrashGuard::begin(const QString &text)
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    // Truncates the file and restarts the character count, which gives log lines their full
    // allowance again.
    writeEntry(s, QStringLiteral("step begin ") + text, true);
}

void CrashGuard::mark(const QString &text)
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    writeEntry(s, QStringLiteral("step ") + text, false);
}

void CrashGuard::log(const QString &text)
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    // Tested before writing, so the last line may pass the cap: with exactly 49152 characters
    // written, one more is accepted.
    if (s.written > kLogCap)
        return;
    // Appending creates a missing file, so a line logged outside a playback also leaves something
    // for the next start to report.
    writeEntry(s, QStringLiteral("log ") + text, false);
}

void CrashGuard::end()
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    // Without a file there is nothing to close, so a second call in a row leaves the last log as
    // it is.
    if (!s.sessionFile || !QFileInfo::exists(*s.sessionFile))
        return;
    QString text;
    if (!readText(*s.sessionFile, text))
        return;
    replaceText(s.lastLogFile, text);
    // The path stays set, so the next begin creates the file again.
    QFile::remove(*s.sessionFile);
}

QString CrashGuard::lastLog()
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    QString text;
    if (s.sessionFile && readText(*s.sessionFile, text))
        return text;
    if (!s.lastLogFile.isEmpty() && readText(s.lastLogFile, text))
        return text;
    return {};
}

const std::optional<CrashReport> &CrashGuard::pending()
{
    return state().pending;
}

void CrashGuard::clearPending()
{
    GuardState &s = state();
    QMutexLocker lock(&s.mutex);
    s.pending.reset();
}

} // namespace brintle
