/*
 * Fetches pictures by URL, keeps their bytes on disk under a hash of the URL and the decoded
 * images in memory, and drops the least recently used of both when a limit is passed. A load is
 * answered from memory at once or joins a job for that picture and width; the job reads the disk
 * copy or shares one download with other widths, and finishJob hands the result to those waiting.
 * Reading, storing and decoding run as QtConcurrent tasks that work on copied values and leave the
 * cache's members alone. An SQLite index carries sizes and use times over to the next start.
 */
#include "services/net/image_cache.h"

#include "services/net/http_client.h"
#include "services/net/redact.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>

namespace brintle {

namespace {

Q_LOGGING_CATEGORY(lcImages, "brintle.images")

constexpr auto kIndexFile = "index.sqlite";
// Bytes a file may carry after its end marker (padding some encoders add).
constexpr qsizetype kTailSlack = 1024;

bool isName(const QString &name)
{
    // The shape nameFor produces. It lets openIndex skip odd rows and keeps clear() from deleting
    // other files in the folder, the index among them.
    return name.size() == 64
        && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'f'); });
}

// A JPEG ends with its EOI marker and a PNG with its IEND chunk; a file cut short lacks them
// (libjpeg would otherwise fill the missing rows with grey and call it a success).
bool endsWhole(const QByteArray &bytes, const QByteArray &format)
{
    qsizetype end = -1;
    if (format == "jpeg" || format == "jpg") {
        // Searched from the end, because an embedded thumbnail can have an end marker of its own.
        const qsizetype at = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
        end = at < 0 ? -1 : at + 2;
    } else if (format == "png") {
        const qsizetype at = bytes.lastIndexOf(QByteArrayView("IEND"));
        // Four bytes of type and four of CRC: with IEND at 992 the end is 1000, so sizes from 1000
        // to 2024 pass, while a file cut within the CRC has its end past its size and fails.
        end = at < 0 ? -1 : at + 8; // type and CRC
    } else {
        // No end check is made for other formats; they count as whole.
        return true;
    }
    return end >= 0 && end <= bytes.size() && bytes.size() - end <= kTailSlack;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

struct Statement {
    sqlite3_stmt *handle = nullptr;
    // If the SQL cannot be prepared the handle stays null and step() returns false, so a failed
    // query looks like one without rows.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    void bind(int at, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, as `utf8` is gone when bind returns.
        sqlite3_bind_text(handle, at, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int at, qint64 value) { sqlite3_bind_int64(handle, at, value); }
    // True only while there is a row to read. An INSERT, UPDATE or DELETE gives false even when it
    // worked, so their callers ignore the result.
    bool step() { return handle && sqlite3_step(handle) == SQLITE_ROW; }
};

// `missing` means the file could not be opened. That and a null image are treated alike: the
// picture is downloaded again.
struct DiskRead {
    bool missing = false;
    QImage image;
    QString error;
};

// A failed save leaves `written` false, but the decoded images can still be shown. `images` stays
// empty when the bytes were refused.
struct Stored {
    bool written = false;
    qint64 size = 0;
    QString error;
    std::vector<QImage> images; // one per asked width
};

} // namespace

// One picture at one width, with everybody who waits for it; m_jobs keys it as "name:width".
struct NetImageCache::Job {
    QString url;
    QString name;
    int width = 0;
    // Can become empty while a disk read runs, since cancel() leaves such a job in place.
    std::vector<Waiter> waiters;
    // Tells cancel() that the work may be dropped, and downloaded() that this job wants the bytes.
    bool downloading = false;
};

// Shared by the jobs for different widths of one URL. The running request's continuation holds it
// too, so comparing pointers shows whether it is still the current download.
struct NetImageCache::Download {
    QString url;
    QStringList jobKeys;
    HttpCancel cancel;
};

// Asks the reader for format and size without decoding the pixels, so an oversized picture is
// refused before memory is taken for it. Where the size is known it is returned along with the
// error.
ImageCheck checkImage(const QByteArray &bytes, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {{}, QStringLiteral("The picture is not in a format that can be shown.")};
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {size, QStringLiteral("The picture does not say its size.")};
    if (size.width() > maxSide || size.height() > maxSide)
        return {size, QStringLiteral("The picture is too large to show.")};
    if (!endsWhole(bytes, reader.format()))
        return {size, QStringLiteral("The picture is incomplete.")};
    return {size, {}};
}

// Checks the bytes itself, so disk copies get the same tests as downloads. A failure gives a null
// image and, if `error` is not null, the reason.
QImage decodeImage(const QByteArray &bytes, int width, int maxSide, QString *error)
{
    const ImageCheck check = checkImage(bytes, maxSide);
    if (!check.error.isEmpty()) {
        if (error)
            *error = check.error;
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (width > 0 && width != check.size.width()) {
        // Keeps the proportions: 1000x500 at width 200 becomes 200x100. A 2000x3 picture at width
        // 100 would get height 0.15, which rounds to 0, so 1 is the least. Width 0 leaves the
        // picture at its own size.
        const int height = std::max(1, qRound(double(check.size.height()) * width / check.size.width()));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image;
    if (!reader.read(&image)) {
        if (error)
            *error = QStringLiteral("The picture could not be decoded.");
        return {};
    }
    return image;
}

// A given client is only borrowed and must outlive the cache.
NetImageCache::NetImageCache(QString folder, NetImageLimits limits, const HttpClient *client, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_limits(limits), m_client(client ? client : &plainHttp())
{
    openIndex();
}

NetImageCache::~NetImageCache()
{
    for (const auto &download : std::as_const(m_downloads))
        download->cancel.cancel();
    if (m_db)
        sqlite3_close(m_db);
}

QString NetImageCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QString NetImageCache::nameFor(const QString &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// On failure m_db stays null and the cache goes on without a disk copy, because downloaded() then
// passes an empty path.
void NetImageCache::openIndex()
{
    if (!QDir().mkpath(m_folder)) {
        m_indexError = QStringLiteral("The picture folder could not be made.");
        return;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QString::fromLatin1(kIndexFile)));
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that holds the error text, so the text is read
        // first and the handle closed after it.
        m_indexError = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // WAL with NORMAL needs fewer disk syncs, which matters because each touch writes a row; a
    // power cut may undo the latest updates.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS images (hash TEXT PRIMARY KEY, size INTEGER NOT NULL, last_use INTEGER NOT NULL)");
    Statement rows(m_db, "SELECT hash, size, last_use FROM images");
    while (rows.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows.handle, 0)));
        if (!isName(name))
            continue;
        FileEntry entry{sqlite3_column_int64(rows.handle, 1), sqlite3_column_int64(rows.handle, 2)};
        // m_byUse is keyed by use time, so no two files may share one: with 500 and 501 taken,
        // another 500 becomes 502. Only the tables in memory change; the row keeps its value until
        // the next touch.
        while (m_byUse.count(entry.lastUse))
            ++entry.lastUse;
        m_files.insert(name, entry);
        m_byUse[entry.lastUse] = name;
        m_diskBytes += entry.size;
        // Starting from the highest stored time makes later uses sort after all those loaded, even
        // if the system clock was set back.
        m_clock = std::max(m_clock, entry.lastUse);
    }
}

void NetImageCache::exec(const char *sql)
{
    if (m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcImages) << "picture index:" << sqlite3_errmsg(m_db);
}

// On a memory hit `done` runs before load returns, so the caller does not have its ticket yet at
// that moment.
quint64 NetImageCache::load(const QString &url, int width, Done done)
{
    const QString name = nameFor(url);
    // Widths below 0 count as 0, the picture's own size, so they share one key.
    const QString key = name + QLatin1Char(':') + QString::number(std::max(width, 0));
    const quint64 ticket = m_nextTicket++;
    if (auto found = m_decoded.find(key); found != m_decoded.end()) {
        // splice moves the list node without copying it, so the iterator stored in the entry stays
        // valid.
        m_decodedOrder.splice(m_decodedOrder.begin(), m_decodedOrder, found->order);
        touch(name);
        // Held as a copy because `done` may call back into the cache and change or remove the
        // entry `found` points to.
        const QImage image = found->image;
        done(image, {});
        return ticket;
    }
    m_tickets.insert(ticket, key);
    if (const auto job = m_jobs.value(key)) {
        job->waiters.push_back({ticket, std::move(done)});
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->url = url;
    job->name = name;
    job->width = std::max(width, 0);
    job->waiters.push_back({ticket, std::move(done)});
    // Has to be in m_jobs before startJob, which looks the job up by its key.
    m_jobs.insert(key, job);
    startJob(key);
    return ticket;
}

void NetImageCache::cancel(quint64 ticket)
{
    // The ticket of a finished or unknown load gives an empty key, which has no job, so nothing
    // happens.
    const QString key = m_tickets.take(ticket);
    const auto job = m_jobs.value(key);
    if (!job)
        return;
    std::erase_if(job->waiters, [ticket](const Waiter &w) { return w.ticket == ticket; });
    if (!job->waiters.empty() || !job->downloading)
        return; // a disk read finishes anyway and is kept decoded
    m_jobs.remove(key);
    // With no download left, the bytes have arrived and are being stored; finishJob will find no
    // job then but still keeps the decoded image.
    const auto download = m_downloads.value(job->name);
    if (!download)
        return;
    download->jobKeys.removeAll(key);
    if (!download->jobKeys.isEmpty())
        return;
    // A running request still counts in m_running until its future ends, where pump's continuation
    // sees that it is no longer current. One still waiting is taken out of the queue below.
    download->cancel.cancel();
    m_downloads.remove(job->name);
    std::erase(m_queue, job->name);
}

void NetImageCache::startJob(const QString &jobKey)
{
    const auto job = m_jobs.value(jobKey);
    if (m_files.contains(job->name))
        readFromDisk(jobKey);
    else
        needDownload(jobKey);
}

void NetImageCache::readFromDisk(const QString &jobKey)
{
    const auto job = m_jobs.value(jobKey);
    const QString path = QDir(m_folder).filePath(job->name);
    const int width = job->width;
    const int maxSide = m_limits.maxSide;
    // The task gets copies of path, width and limit, so it does not read the cache's members from
    // another thread.
    QFuture<DiskRead> reading = QtConcurrent::run([path, width, maxSide] {
        DiskRead read;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            read.missing = true;
            return read;
        }
        read.image = decodeImage(file.readAll(), width, maxSide, &read.error);
        return read;
    });
    deliver(std::move(reading), this, [this, jobKey, name = job->name](const QFuture<DiskRead> &future) {
        const DiskRead read = future.result();
        if (read.missing || read.image.isNull()) {
            // Removed or spoilt behind our back: fetch it again.
            forget(name, true);
            // All waiters may have cancelled during the read; the job is then dropped without a
            // download.
            const auto job = m_jobs.value(jobKey);
            if (job && !job->waiters.empty())
                needDownload(jobKey);
            else
                m_jobs.remove(jobKey);
            return;
        }
        touch(name);
        finishJob(jobKey, read.image, {});
    });
}

void NetImageCache::needDownload(const QString &jobKey)
{
    const auto job = m_jobs.value(jobKey);
    // Set before anything else because downloaded() serves only jobs with this flag.
    job->downloading = true;
    if (const auto download = m_downloads.value(job->name)) {
        // Another width of this picture is already being fetched; the same bytes will serve both.
        download->jobKeys.append(jobKey);
        return;
    }
    auto download = std::make_shared<Download>();
    download->url = job->url;
    download->jobKeys.append(jobKey);
    m_downloads.insert(job->name, download);
    m_queue.push_back(job->name);
    pump();
}

// Fills the free download slots from the front of the queue. It is called when a picture is
// queued, when a request ends and when the limits change.
void NetImageCache::pump()
{
    while (m_running < m_limits.downloads && !m_queue.empty()) {
        const QString name = m_queue.front();
        m_queue.pop_front();
        const auto download = m_downloads.value(name);
        if (!download)
            continue;
        ++m_running;
        HttpRequest request;
        request.url = download->url;
        request.timeout = m_limits.timeout;
        deliver(m_client->start(std::move(request), download->cancel), this,
                [this, name, download](const QFuture<HttpResponse> &future) {
                    --m_running;
                    // Compares the object, not just the name: the picture may have been cancelled
                    // and asked for again, and the newer download's entry must then stay.
                    if (m_downloads.value(name) != download) {
                        pump(); // nobody waits for it any more
                        return;
                    }
                    // Removed before the waiters are told, so that a waiter which asks again on
                    // failure starts a new download instead of joining the ended one.
                    m_downloads.remove(name);
                    QByteArray bytes;
                    QString error;
                    try {
                        // result() throws again what the request threw, so both kinds of failure
                        // end up in `error`.
                        const HttpResponse response = future.result();
                        if (response.status >= 200 && response.status < 300)
                            bytes = response.body;
                        else
                            error = QStringLiteral("Server returned %1").arg(response.status);
                    } catch (const HttpError &failure) {
                        error = failure.message();
                    } catch (const std::exception &failure) {
                        error = redactUrls(QString::fromUtf8(failure.what()));
                    }
                    if (!error.isEmpty()) {
                        qCWarning(lcImages).noquote() << "picture" << redactUrls(download->url) << "failed:" << error;
                        for (const QString &key : std::as_const(download->jobKeys))
                            finishJob(key, {}, error);
                    } else {
                        downloaded(name, std::move(bytes));
                    }
                    pump();
                });
    }
}

void NetImageCache::downloaded(const QString &name, QByteArray bytes)
{
    // `keys` and `widths` are filled side by side, so the image at one position in the result
    // belongs to the key at the same position.
    QStringList keys;
    std::vector<int> widths;
    QString url;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        if (it.value()->name == name && it.value()->downloading) {
            keys.append(it.key());
            widths.push_back(it.value()->width);
            url = it.value()->url;
        }
    }
    // Without the index no file is written, as nothing would count its size or remove it later.
    const QString path = m_db ? QDir(m_folder).filePath(name) : QString();
    const int maxSide = m_limits.maxSide;
    QFuture<Stored> storing = QtConcurrent::run([bytes = std::move(bytes), path, widths, maxSide] {
        Stored stored;
        const ImageCheck check = checkImage(bytes, maxSide);
        if (!check.error.isEmpty()) {
            stored.error = check.error;
            return stored;
        }
        if (!path.isEmpty()) {
            // QSaveFile puts the file in place only on commit, so a failed or interrupted write
            // leaves no half picture under this name.
            QSaveFile file(path);
            stored.written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
            stored.size = bytes.size();
        }
        for (const int width : widths) {
            QString error;
            stored.images.push_back(decodeImage(bytes, width, maxSide, &error));
            if (stored.error.isEmpty())
                stored.error = error;
        }
        return stored;
    });
    deliver(std::move(storing), this, [this, name, keys, url](const QFuture<Stored> &future) {
        const Stored result = future.result();
        // The file is indexed before the waiters are told, so a waiter that asks for another width
        // finds it on disk.
        if (result.written) {
            index(name, result.size);
            Q_EMIT stored(name);
        }
        if (!result.error.isEmpty())
            qCWarning(lcImages).noquote() << "picture" << redactUrls(url) << "refused:" << result.error;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Refused bytes leave fewer images than keys; the missing ones become null images and
            // go out with the error.
            const QImage image = std::size_t(i) < result.images.size() ? result.images[std::size_t(i)] : QImage();
            finishJob(keys[i], image, image.isNull() ? result.error : QString());
        }
    });
}

// The job is taken out and the image kept before any callback runs, so a waiter that calls load
// again does not join the finished job. An image nobody waits for any more is kept as well.
void NetImageCache::finishJob(const QString &jobKey, const QImage &image, const QString &error)
{
    const auto job = m_jobs.take(jobKey);
    if (!image.isNull())
        keepDecoded(jobKey, image);
    if (!job)
        return;
    for (auto &waiter : job->waiters) {
        m_tickets.remove(waiter.ticket);
        waiter.done(image, error);
    }
}

void NetImageCache::keepDecoded(const QString &jobKey, const QImage &image)
{
    // An older image under the same key is taken out first, or its bytes would stay counted in
    // m_decodedBytes.
    if (auto found = m_decoded.find(jobKey); found != m_decoded.end()) {
        m_decodedBytes -= found->image.sizeInBytes();
        m_decodedOrder.erase(found->order);
        m_decoded.erase(found);
    }
    m_decodedOrder.push_front(jobKey);
    m_decoded.insert(jobKey, Decoded{image, m_decodedOrder.begin()});
    m_decodedBytes += image.sizeInBytes();
    trimDecoded();
}

// Drops from the least recently used end. An image larger than the whole byte limit goes at once,
// even if just added; finishJob still hands it to its waiters.
void NetImageCache::trimDecoded()
{
    while (!m_decodedOrder.empty()
           && (m_decoded.size() > m_limits.decodedImages || m_decodedBytes > m_limits.decodedBytes)) {
        const QString oldest = m_decodedOrder.back();
        m_decodedOrder.pop_back();
        m_decodedBytes -= m_decoded.value(oldest).image.sizeInBytes();
        m_decoded.remove(oldest);
    }
}

void NetImageCache::touch(const QString &name)
{
    auto found = m_files.find(name);
    if (found == m_files.end())
        return;
    m_byUse.erase(found->lastUse);
    // Rises with each use even when two fall in one millisecond or the system clock goes back,
    // which keeps the keys of m_byUse unique: at 1000 with the time also 1000 it becomes 1001.
    m_clock = std::max(m_clock + 1, nowMs());
    found->lastUse = m_clock;
    m_byUse[m_clock] = name;
    if (!m_db)
        return;
    Statement update(m_db, "UPDATE images SET last_use = ?1 WHERE hash = ?2");
    update.bind(1, m_clock);
    update.bind(2, name);
    update.step();
}

void NetImageCache::index(const QString &name, qint64 size)
{
    // Takes the old size off m_diskBytes. The file stays, as it has just been replaced by the new
    // one.
    if (m_files.contains(name))
        forget(name, false);
    m_clock = std::max(m_clock + 1, nowMs());
    m_files.insert(name, FileEntry{size, m_clock});
    m_byUse[m_clock] = name;
    m_diskBytes += size;
    if (m_db) {
        Statement insert(m_db, "INSERT OR REPLACE INTO images (hash, size, last_use) VALUES (?1, ?2, ?3)");
        insert.bind(1, name);
        insert.bind(2, size);
        insert.bind(3, m_clock);
        insert.step();
    }
    trimDisk(name);
}

// A name that is not in the tables still has its row deleted and, if asked, its file.
void NetImageCache::forget(const QString &name, bool removeFile)
{
    if (auto found = m_files.find(name); found != m_files.end()) {
        m_diskBytes -= found->size;
        m_byUse.erase(found->lastUse);
        m_files.erase(found);
    }
    if (m_db) {
        Statement remove(m_db, "DELETE FROM images WHERE hash = ?1");
        remove.bind(1, name);
        remove.step();
    }
    if (removeFile)
        QFile::remove(QDir(m_folder).filePath(name));
}

void NetImageCache::trimDisk(const QString &keep)
{
    while (m_diskBytes > m_limits.diskBytes) {
        // Takes the oldest use that is not `keep`. With a limit of 100, an old file of 60 and a
        // new one of 70, the old one goes and 70 remain; a kept file that is too large by itself
        // stays, and the loop ends over the limit.
        auto oldest = std::find_if(m_byUse.begin(), m_byUse.end(), [&](const auto &use) { return use.second != keep; });
        if (oldest == m_byUse.end())
            return;
        // Passed as a copy, because forget erases the entry that holds the string.
        forget(QString(oldest->second), true);
    }
}

// Jobs and downloads under way are not stopped, so their pictures can enter the emptied cache
// afterwards.
void NetImageCache::clear()
{
    m_decoded.clear();
    m_decodedOrder.clear();
    m_decodedBytes = 0;
    exec("DELETE FROM images");
    m_files.clear();
    m_byUse.clear();
    m_diskBytes = 0;
    // Files that never reached the index go too.
    const QDir dir(m_folder);
    for (const QString &file : dir.entryList(QDir::Files))
        if (isName(file))
            QFile::remove(dir.filePath(file));
}

// Lower limits for memory and disk take effect at once. A lower download count lets running
// requests finish, and a higher one starts waiting downloads right away.
void NetImageCache::setLimits(const NetImageLimits &limits)
{
    m_limits = limits;
    trimDecoded();
    trimDisk({});
    pump();
}

} // namespace brintle
