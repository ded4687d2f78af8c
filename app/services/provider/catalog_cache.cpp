/*
 * Keeps each source's downloaded bodies in one compressed file and gives them back later. On
 * saving, the payloads pass through hideSecret and encode on a worker and then replace the old
 * file in one step; loading runs the same path backwards through decode and restoreSecret. The two
 * directions must agree on the byte layout, the marker and the file name from keyOf. Failures end
 * in an absent result and at most a log line, so callers need no error handling for a damaged or
 * missing file.
 */
#include "services/provider/catalog_cache.h"

#include "services/update/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <zlib.h>

#include <climits>
#include <new>

Q_LOGGING_CATEGORY(lcCatalogCache, "brintle.cache", QtInfoMsg)

namespace brintle {

namespace {

// The cache folder, made when missing; empty when there is none to be had. The saved bodies
// hold stream addresses with the login in them, so only this user may enter it.
QString libraryFolder(const QString &supportFolder)
{
    // save, load, clear, remove and size all start here, so even a read or a count makes the
    // folder when it is missing.
    const QString base =
        supportFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : supportFolder;
    if (base.isEmpty())
        return {};
    QString folder = base + QStringLiteral("/library");
    try {
        const PrivateFolder made(folder);
    } catch (const std::exception &e) {
        qCInfo(lcCatalogCache) << "no folder for the saved library:" << e.what();
        return {};
    }
    return folder;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    // The highest byte goes first whatever the machine's own byte order, so 258 is written as 00
    // 00 01 02.
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

quint32 readBigEndian(const char *p)
{
    // Plain char may be signed, and a byte from 0x80 up would then spread its sign bit over the
    // higher bytes; reading as unsigned prevents that.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

QStringList libFiles(const QString &folder)
{
    QStringList files;
    // Only the folder itself is walked, not its subfolders. The full list is gathered before it is
    // returned, so clear can delete files without disturbing the iteration.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".lib")))
            files.append(path);
    }
    return files;
}

} // namespace

std::optional<QByteArray> gzipBytes(const QByteArray &content)
{
    // zlib counts its input and output in 32-bit fields; half their range leaves room for the
    // output bound, which can exceed the input size.
    if (quint64(content.size()) > UINT_MAX / 2)
        return std::nullopt;
    z_stream zs{};
    // Adding 16 to the window bits 15 asks zlib for a gzip header and trailer instead of its own
    // format.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // With a buffer of deflateBound bytes, a single deflate call with Z_FINISH can complete the
    // stream, so no loop is needed.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(content.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    zs.avail_in = uInt(content.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int result = deflate(&zs, Z_FINISH);
    const auto written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (result != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

std::optional<QByteArray> gunzipBytes(const QByteArray &file, qint64 cap)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(file.constData()));
    zs.avail_in = uInt(file.size());
    QByteArray out;
    constexpr qsizetype kStep = 1 << 20;
    int result = Z_OK;
    // Runs until the stream ends, an error occurs or the cap is passed. Truncated input ends it
    // too: without progress inflate returns Z_BUF_ERROR, and the check below then gives none.
    while (result == Z_OK) {
        const auto used = qsizetype(zs.total_out);
        if (used >= cap + 1)
            break;
        // One byte beyond the cap is allowed so that content of exactly cap bytes can be told from
        // content that is larger. The output grows by at most 1 MiB a round, so a small file that
        // expands enormously stops at the cap.
        const qsizetype room = std::min<qint64>(kStep, cap + 1 - used);
        out.resize(used + room);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = uInt(room);
        result = inflate(&zs, Z_NO_FLUSH);
    }
    const auto total = qint64(zs.total_out);
    inflateEnd(&zs);
    if (result != Z_STREAM_END || total > cap)
        return std::nullopt;
    out.truncate(qsizetype(total));
    return out;
}

QString CatalogCache::keyOf(const Source &source)
{
    // The password is not part of the key, so a source whose password changes still finds its
    // file, and restoreSecret then puts the new password in.
    const QString text = sourceTypeName(source.type) + QLatin1Char('|') + source.url + QLatin1Char('|') + source.user;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

QByteArray CatalogCache::encode(const QString &kind, const QList<QByteArray> &payloads)
{
    // Compressed piece by piece from the bodies themselves: a large library is never held twice.
    const QByteArray kindBytes = kind.toUtf8().left(255);
    // Layout before compression: version (4 bytes), payload count (4), kind length (1), kind, then
    // for each payload its length (4) and its bytes. The kind "abc" with one payload of 5 bytes
    // makes 4 + 4 + 1 + 3 + 4 + 5 = 21 bytes. decode reads the same order, so a change here needs
    // a new kVersion.
    QByteArray head;
    appendBigEndian(head, kVersion);
    appendBigEndian(head, quint32(payloads.size()));
    head.append(char(kindBytes.size()));
    head.append(kindBytes);

    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    constexpr qsizetype kStep = 1 << 20;
    constexpr qsizetype kInputStep = qsizetype(1) << 30;
    // Feeds one block into the shared stream and appends whatever output comes. The outer loop
    // runs once even for size 0, which lets the last call finish the stream without any input.
    const auto pump = [&](const char *data, qsizetype size, int flush) {
        do {
            // zlib's input counter is 32 bits wide, so a larger block goes in as pieces of at most
            // 1 GiB.
            const qsizetype piece = std::min(size, kInputStep);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            zs.avail_in = uInt(piece);
            data += piece;
            size -= piece;
            // The caller's flush mode applies to the last piece only; finishing earlier would
            // close the stream with input still to come.
            const int mode = size > 0 ? Z_NO_FLUSH : flush;
            int result = Z_OK;
            do {
                const qsizetype used = out.size();
                out.resize(used + kStep);
                zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
                zs.avail_out = uInt(kStep);
                result = deflate(&zs, mode);
                out.truncate(used + kStep - qsizetype(zs.avail_out));
                // Z_BUF_ERROR is let through because it only means that this call could make no
                // progress, as with an empty payload.
                if (result == Z_STREAM_ERROR)
                    return false;
            } while (zs.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
        } while (size > 0);
        return true;
    };
    bool ok = pump(head.constData(), head.size(), Z_NO_FLUSH);
    for (qsizetype i = 0; ok && i < payloads.size(); ++i) {
        QByteArray length;
        appendBigEndian(length, quint32(payloads[i].size()));
        ok = pump(length.constData(), length.size(), Z_NO_FLUSH)
            && pump(payloads[i].constData(), payloads[i].size(), Z_NO_FLUSH);
    }
    ok = ok && pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    if (!ok)
        return {};
    // Gives back the spare capacity left by growing in steps of 1 MiB.
    out.squeeze();
    return out;
}

std::optional<CachedLibrary> CatalogCache::decode(const QByteArray &file, qint64 cap)
{
    const std::optional<QByteArray> content = gunzipBytes(file, cap);
    // The size test must come before the reads: the version, the count and the kind length
    // together take the first 9 bytes.
    if (!content || content->size() <= 8 || readBigEndian(content->constData()) != kVersion)
        return std::nullopt;
    const char *data = content->constData();
    const qsizetype size = content->size();
    const quint32 count = readBigEndian(data + 4);
    const qsizetype kindLength = static_cast<unsigned char>(data[8]);
    qsizetype pos = 9;
    if (kindLength > size - pos)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString kind = utf8.decode(QByteArrayView(data + pos, kindLength));
    if (utf8.hasError())
        return std::nullopt;
    pos += kindLength;
    // Every entry needs its four length bytes, so a count beyond that is damage.
    if (qint64(count) > (size - pos) / 4)
        return std::nullopt;
    CachedLibrary library;
    library.kind = std::move(kind);
    // Reserving must follow the count check, or a damaged count could ask for memory for billions
    // of entries.
    library.blobs.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return std::nullopt;
        const auto length = qsizetype(readBigEndian(data + pos));
        pos += 4;
        // Each length is checked against the bytes left before copying, so a damaged one cannot
        // read past the content.
        if (length > size - pos)
            return std::nullopt;
        library.blobs.append(QByteArray(data + pos, length));
        pos += length;
    }
    return library;
}

std::optional<QList<QByteArray>> CatalogCache::hideSecret(QList<QByteArray> payloads, const QByteArray &secret)
{
    for (QByteArray &payload : payloads) {
        // Each payload is checked before its own replacement, so markers put in here are not
        // mistaken for the provider's text. The check also runs without a secret, because load
        // would refuse such a payload.
        if (payload.contains(kSecretMarker))
            return std::nullopt;
        if (!secret.isEmpty())
            payload.replace(secret, kSecretMarker.toByteArray());
    }
    return payloads;
}

std::optional<QList<QByteArray>> CatalogCache::restoreSecret(QList<QByteArray> payloads, const QByteArray &secret)
{
    for (QByteArray &payload : payloads) {
        // Payloads without the marker pass unchanged, so a library that never held the secret
        // loads without one.
        if (!payload.contains(kSecretMarker))
            continue;
        if (secret.isEmpty())
            return std::nullopt;
        payload.replace(kSecretMarker.toByteArray(), secret);
    }
    return payloads;
}

QCoro::Task<> CatalogCache::save(Source source, QString kind, QList<QByteArray> payloads, QString folder,
                                 QString secret)
{
    const QString dir = libraryFolder(folder);
    if (dir.isEmpty())
        co_return;
    const QString path = dir + QLatin1Char('/') + keyOf(source) + QStringLiteral(".lib");
    // QByteArray shares its bytes, so the payloads reach the worker without a copy. QSaveFile
    // writes under a unique temporary name and renames it over the file in one step.
    co_await QtConcurrent::run(
        [path, kind = std::move(kind), payloads = std::move(payloads), secret = secret.toUtf8()]() mutable {
            // Declared outside the try block so that it stays empty when memory runs out; encode
            // also returns empty bytes on failure, and the one check below covers both.
            QByteArray bytes;
            try {
                std::optional<QList<QByteArray>> hidden = hideSecret(std::move(payloads), secret);
                if (!hidden) {
                    qCInfo(lcCatalogCache) << "the library holds text that stands for a password: not saved";
                    return;
                }
                bytes = encode(kind, *hidden);
            } catch (const std::bad_alloc &) {
                qCInfo(lcCatalogCache) << "no memory to write the saved library";
            }
            if (bytes.isEmpty())
                return;
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                qCInfo(lcCatalogCache) << "cannot write the saved library:" << file.errorString();
                return;
            }
            // Access is narrowed before the first byte is written, so the content is not readable
            // by others while the save runs.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Without a successful commit QSaveFile discards its temporary file, so a failed save
            // leaves the previous library in place.
            if (file.write(bytes) != bytes.size() || !file.commit()) {
                qCInfo(lcCatalogCache) << "cannot write the saved library:" << file.errorString();
                return;
            }
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
}

QCoro::Task<std::optional<CachedLibrary>> CatalogCache::load(Source source, QString folder, QString secret)
{
    const QString dir = libraryFolder(folder);
    if (dir.isEmpty())
        co_return std::nullopt;
    const QString path = dir + QLatin1Char('/') + keyOf(source) + QStringLiteral(".lib");
    const QFileInfo info(path);
    if (!info.isFile())
        co_return std::nullopt;
    // The save time is not stored in the content; the file's modification time stands in for it
    // and is added once the worker has finished.
    const QDateTime savedAt = info.lastModified();
    QFuture<std::optional<CachedLibrary>> reading =
        QtConcurrent::run([path, secret = secret.toUtf8()]() -> std::optional<CachedLibrary> {
            QFile file(path);
            // A gzip stream shrinks content by at most about a thousand to one.
            if (file.size() > kContentCap || !file.open(QIODevice::ReadOnly))
                return std::nullopt;
            try {
                std::optional<CachedLibrary> library = decode(file.readAll());
                if (!library)
                    return std::nullopt;
                std::optional<QList<QByteArray>> blobs = restoreSecret(std::move(library->blobs), secret);
                if (!blobs) {
                    qCInfo(lcCatalogCache) << "the saved library needs a password that is not known: not used";
                    return std::nullopt;
                }
                library->blobs = std::move(*blobs);
                return library;
            } catch (const std::bad_alloc &) {
                return std::nullopt;
            }
        });
    std::optional<CachedLibrary> library = co_await reading;
    if (library)
        library->savedAt = savedAt;
    co_return library;
}

QCoro::Task<> CatalogCache::clear(QString folder)
{
    const QString dir = libraryFolder(folder);
    if (dir.isEmpty())
        co_return;
    for (const QString &path : libFiles(dir)) {
        if (!QFile::remove(path))
            break;
    }
}

QCoro::Task<> CatalogCache::remove(Source source, QString folder)
{
    const QString dir = libraryFolder(folder);
    if (dir.isEmpty())
        co_return;
    const QString path = dir + QLatin1Char('/') + keyOf(source) + QStringLiteral(".lib");
    // A file that does not exist counts as removed; only a failed deletion is logged.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCInfo(lcCatalogCache) << "cannot delete a saved library";
}

QCoro::Task<qint64> CatalogCache::size(QString folder)
{
    const QString dir = libraryFolder(folder);
    if (dir.isEmpty())
        co_return 0;
    // A folder on a slow disk must not hold up the interface.
    co_return co_await QtConcurrent::run([dir] {
        qint64 total = 0;
        for (const QString &path : libFiles(dir))
            total += QFileInfo(path).size();
        return total;
    });
}

} // namespace brintle
