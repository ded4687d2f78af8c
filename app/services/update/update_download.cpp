/*
 * Downloads a release archive into a private folder and gives it its final name only after it has
 * passed its checks. downloadUpdate clears old files, fetches the small signature, then streams
 * the archive through a PartSink into a file with a random name, while a ProgressRelay carries the
 * numbers from the transfer's thread back to the caller's. A worker then hashes the written file
 * and tests its signature; the signature is saved and the part file renamed last. Leaving before
 * the rename removes the part file through PartName's destructor. Cancelling is reported as
 * UpdateCancelled, ahead of other transfer errors.
 */
#include "services/update/update_download.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/update/private_folder.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace brintle {

namespace {

// A signature is 64 bytes; anything much longer is not one.
constexpr qint64 kSignatureCap = 4096;
// Room in a file name for the part suffix ".<16 hex digits>.part".
constexpr qsizetype kPartSuffixLength = 22;

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

[[noreturn]] void notSigned()
{
    fail(tr(QString::fromUtf8(kUpdateNotSigned)));
}

[[noreturn]] void checksumMismatch()
{
    fail(tr(QStringLiteral("The download did not match its checksum, so it was not installed.")));
}

[[noreturn]] void downloadFailed(int status)
{
    fail(trf(QStringLiteral("The download failed ({status})."), {{QStringLiteral("status"), status}}));
}

[[noreturn]] void cutShort(qint64 received, qint64 size)
{
    fail(trf(QStringLiteral("The download was cut short ({received} of {size} bytes). Try again."),
             {{QStringLiteral("received"), received}, {QStringLiteral("size"), size}}));
}

[[noreturn]] void notSaved(int error)
{
    fail(trf(QStringLiteral("The download could not be saved ({reason})."),
             {{QStringLiteral("reason"), QString::fromLocal8Bit(std::strerror(error))}}));
}

// A name that stays one entry inside the download folder.
bool isUsableName(const QString &name)
{
    // Lengths are counted in encoded bytes, as the file system does: where NAME_MAX is 255 a name
    // may have 233. The shorter ".sig" then fits as well.
    const QByteArray native = QFile::encodeName(name);
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && native.size() + kPartSuffixLength <= NAME_MAX;
}

// Matches the names PartName makes: for "a.tar.gz" (8 bytes) the entry has 30, with hex digits at
// 9 to 24. The exact length keeps another archive's parts out.
bool isPartOf(const QByteArray &entry, const QByteArray &name)
{
    if (entry.size() != name.size() + kPartSuffixLength || !entry.startsWith(name + '.') || !entry.endsWith(".part"))
        return false;
    const QByteArray middle = entry.mid(name.size() + 1, 16);
    return std::all_of(middle.begin(), middle.end(), [](char c) { return std::isxdigit(uchar(c)); });
}

// Part files of this archive that an ended process left behind.
void removeLeftoverParts(int folderFd, const QByteArray &name)
{
    // closedir also closes the descriptor it was given, so it gets a duplicate and folderFd stays
    // open.
    const int listing = ::dup(folderFd);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // Names are gathered first and deleted after the listing, because changing a folder while
    // reading it can upset what readdir returns. Failed deletions are ignored, as a new part gets
    // its own random name.
    QList<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (isPartOf(entryName, name))
            leftovers.append(entryName);
    }
    ::closedir(dir);
    for (const QByteArray &leftover : std::as_const(leftovers))
        ::unlinkat(folderFd, leftover.constData(), 0);
}

// The file the transfer writes, shared with its worker thread, which may hold it a moment
// longer than the download's own steps.
struct PartSink {
    int fd = -1;
    qint64 listed = 0; // the list's size, 0 when it gives none
    qint64 received = 0;
    // This and writeError record why write() returned false; downloadUpdate reads them once the
    // transfer has failed.
    bool overrun = false;
    int writeError = 0;

    PartSink() = default;
    PartSink(const PartSink &) = delete;
    PartSink &operator=(const PartSink &) = delete;
    ~PartSink()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool write(const char *data, qint64 size)
    {
        received += size;
        // Past the listed size the verdict is known: stop instead of taking the rest.
        if (listed >= 1 && received > listed) {
            // With 1000 listed and 900 taken, a block of 200 makes 1100: none of that block is
            // written.
            overrun = true;
            return false;
        }
        while (size > 0) {
            const ssize_t written = ::write(fd, data, size_t(size));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                writeError = errno;
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }
};

// The part file's name in the folder; removed again unless the download kept it.
class PartName
{
public:
    // Opens the new file into sink.fd, which the sink closes; this object owns just the name. It
    // borrows folderFd, so the folder must outlive it.
    PartName(int folderFd, const QByteArray &name, PartSink &sink) : m_folderFd(folderFd)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Padded with zeros to 16 digits, the form isPartOf looks for when leftovers are
            // cleared.
            const QByteArray candidate = name + '.'
                + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') + ".part";
            // Exclusive and without following a link: the name is new and ours alone.
            sink.fd =
                ::openat(folderFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (sink.fd >= 0) {
                m_name = candidate;
                return;
            }
            if (errno != EEXIST)
                notSaved(errno);
        }
        notSaved(EEXIST);
    }
    ~PartName()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_folderFd, m_name.constData(), 0);
    }
    PartName(const PartName &) = delete;
    PartName &operator=(const PartName &) = delete;

    // Renaming inside one folder replaces the target in one step. The name is cleared only on
    // success, so after a failure the destructor still deletes the part.
    void moveTo(const QByteArray &name)
    {
        if (::renameat(m_folderFd, m_name.constData(), m_folderFd, name.constData()) != 0)
            notSaved(errno);
        m_name.clear();
    }

private:
    int m_folderFd;
    QByteArray m_name;
};

// Hands the worker's progress to the calling thread, at most one delivery waiting at a time.
class ProgressRelay
{
public:
    // Must be made on the thread that wants the progress: m_context belongs to it, and queued
    // calls run in that thread's event loop.
    ProgressRelay(UpdateProgress progress, qint64 listed)
        : m_shared(std::make_shared<Shared>()), m_progress(std::move(progress)), m_listed(listed)
    {
        m_shared->context = &m_context;
    }
    ~ProgressRelay()
    {
        std::lock_guard lock(m_shared->mutex);
        // The reporter may live on in the transfer; under the lock it either sees null or has
        // already queued its call, which goes away with m_context.
        m_shared->context = nullptr;
    }
    ProgressRelay(const ProgressRelay &) = delete;
    ProgressRelay &operator=(const ProgressRelay &) = delete;

    // For the worker thread.
    [[nodiscard]] HttpBodyProgress reporter()
    {
        return [shared = m_shared, self = this](qint64 received, qint64 expected) {
            std::lock_guard lock(shared->mutex);
            shared->received = received;
            shared->expected = expected;
            // A delivery already waiting will read the numbers just stored, so a fast transfer
            // does not flood the event loop.
            if (!shared->context || shared->pending)
                return;
            shared->pending = true;
            // Runs only while the context lives: deleting it drops the waiting call.
            QMetaObject::invokeMethod(shared->context, [self] { self->deliver(); }, Qt::QueuedConnection);
        };
    }

    // The latest numbers, unless they were handed over already.
    void deliver()
    {
        qint64 received = 0, expected = -1;
        {
            std::lock_guard lock(m_shared->mutex);
            // Cleared under the same lock that reads the numbers, so newer ones queue a new
            // delivery.
            m_shared->pending = false;
            received = m_shared->received;
            expected = m_shared->expected;
        }
        // downloadUpdate also calls this directly; a queued call that comes after it finds the
        // same numbers and stays silent.
        if (!m_progress || (received == m_lastReceived && expected == m_lastExpected))
            return;
        m_lastReceived = received;
        m_lastExpected = expected;
        // Outside the lock, so the callback cannot hold up the worker. A negative expected means
        // an unknown length and gives way to the listed size.
        m_progress(received, expected >= 0 ? expected : m_listed);
    }

private:
    struct Shared {
        std::mutex mutex;
        QObject *context = nullptr;
        qint64 received = 0;
        qint64 expected = -1;
        bool pending = false;
    };
    QObject m_context;
    std::shared_ptr<Shared> m_shared;
    UpdateProgress m_progress;
    qint64 m_listed;
    qint64 m_lastReceived = 0;
    qint64 m_lastExpected = -1;
};

void saveSignature(int folderFd, const QByteArray &name, const QByteArray &signature)
{
    const int fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        notSaved(errno);
    const bool written = ::write(fd, signature.constData(), size_t(signature.size())) == signature.size();
    const int error = errno;
    // close comes first in the test so that it runs in either case; its failure also means the
    // data may not be stored, and the file is removed.
    if (::close(fd) != 0 || !written) {
        ::unlinkat(folderFd, name.constData(), 0);
        notSaved(written ? EIO : error);
    }
}

enum class Verdict { ok, checksum, signature, unreadable };

struct Verification {
    Verdict verdict = Verdict::ok;
    int error = 0;
};

// Checks the written file itself: its SHA-256 against the list and its signature against
// the release key. Blocking; runs on a worker.
Verification verifyPart(const std::shared_ptr<PartSink> &sink, const QString &sha256, const QByteArray &signature,
                        const QByteArray &publicKey)
{
    struct stat info{};
    // fsync first, so the data is on disk before the later rename gives the file its final name.
    if (::fsync(sink->fd) != 0 || ::fstat(sink->fd, &info) != 0)
        return {Verdict::unreadable, errno};
    const auto size = size_t(info.st_size);
    void *mapped = nullptr;
    // mmap refuses length 0, so an empty file is hashed through a pointer to `nothing` with size
    // 0.
    if (size > 0) {
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, sink->fd, 0);
        if (mapped == MAP_FAILED)
            return {Verdict::unreadable, errno};
    }
    static const unsigned char nothing = 0;
    const auto *bytes = mapped ? static_cast<const unsigned char *>(mapped) : &nothing;

    Verification result;
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The signature is tested only when the digest matched. A failing sodium_init counts as a
    // checksum failure, so no file passes unhashed.
    if (sodium_init() < 0 || crypto_hash_sha256(digest, bytes, size) != 0
        || QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex() != sha256.toLatin1())
        result.verdict = Verdict::checksum;
    else if (!verifyReleaseSignature(QByteArrayView(bytes, qsizetype(size)), signature, publicKey))
        result.verdict = Verdict::signature;
    if (mapped)
        ::munmap(mapped, size);
    return result;
}

[[noreturn]] void rethrowTransferFailure(const HttpError &error, const UpdateCancel &cancel)
{
    if (error.kind() == HttpErrorKind::cancelled || cancel.cancelled())
        throw UpdateCancelled();
    throw error;
}

HttpRequest downloadRequest(const QString &url, const UpdateDownloadOptions &options)
{
    HttpRequest request;
    request.url = url;
    request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/octet-stream")}};
    request.httpsOnly = true;
    request.stallLimit = options.stallLimit;
    return request;
}

// Parameters are taken by value because they must last across the wait. A missing, oversized or
// wrongly sized signature counts as unsigned; statuses other than 200 and 404 are download
// failures.
QCoro::Task<QByteArray> fetchSignature(HttpClient client, UpdateAsset asset, UpdateCancel cancel,
                                       UpdateDownloadOptions options)
{
    HttpRequest request = downloadRequest(asset.url, options);
    request.maxBodyBytes = kSignatureCap;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request), cancel.http());
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        if (error.kind() == HttpErrorKind::tooLarge)
            notSigned();
        rethrowTransferFailure(error, cancel);
    }
    if (response.status == 404)
        notSigned();
    if (response.status != 200)
        downloadFailed(response.status);
    if (response.body.size() != kReleaseSignatureBytes)
        notSigned();
    co_return response.body;
}

} // namespace

QCoro::Task<QString> downloadUpdate(UpdatePick pick, UpdateCancel cancel, QString folder, UpdateProgress progress,
                                    UpdateDownloadOptions options)
{
    // Refers into `pick`, which lives in the coroutine's frame. The tests up to the cancel check
    // come before anything is touched on disk.
    const UpdateAsset &archive = pick.archive;
    if (!isUsableName(archive.name))
        fail(tr(QStringLiteral("The download has a file name that cannot be used.")));
    if (!archive.sha256)
        checksumMismatch();
    if (options.publicKey.size() != kReleaseKeyBytes)
        notSigned();
    if (cancel.cancelled())
        throw UpdateCancelled();

    const PrivateFolder place(folder);
    const QByteArray name = QFile::encodeName(archive.name);
    const QByteArray signatureName = name + ".sig";
    // A file of this name from before is gone first, so a failure leaves none behind.
    for (const QByteArray &old : {name, signatureName}) {
        if (::unlinkat(place.fd(), old.constData(), 0) != 0 && errno != ENOENT)
            notSaved(errno);
    }
    removeLeftoverParts(place.fd(), name);

    const HttpClient client(options.http);
    // Fetched before the archive, so a release without a usable signature costs no large transfer.
    QCoro::Task<QByteArray> fetching = fetchSignature(client, pick.signature, cancel, options);
    const QByteArray signature = co_await std::move(fetching);

    auto sink = std::make_shared<PartSink>();
    sink->listed = archive.size;
    PartName part(place.fd(), name, *sink);
    ProgressRelay relay(std::move(progress), archive.size);

    HttpRequest request = downloadRequest(archive.url, options);
    // A listed size is checked as bytes arrive; without one the cap keeps the disk from filling.
    request.maxBodyBytes = std::max(archive.size, options.unlistedSizeCap);
    request.bodyWriter = [sink](const char *data, qint64 size) { return sink->write(data, size); };
    request.bodyProgress = relay.reporter();
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request), cancel.http());
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        // When the writer returned false the cause is in the sink, so it is looked at before the
        // HttpError; a cancel still comes before both.
        if (sink->overrun && !cancel.cancelled())
            cutShort(sink->received, archive.size);
        if (sink->writeError != 0 && !cancel.cancelled())
            notSaved(sink->writeError);
        rethrowTransferFailure(error, cancel);
    }
    relay.deliver();
    if (response.status != 200)
        downloadFailed(response.status);
    if (archive.size >= 1 && sink->received != archive.size)
        cutShort(sink->received, archive.size);

    // Hashing a large file would block the event loop, so a worker does it; copies and the shared
    // sink keep its data alive even if this coroutine goes first.
    QFuture<Verification> verifying =
        QtConcurrent::run([sink, sha256 = *archive.sha256, signature, key = options.publicKey] {
            return verifyPart(sink, sha256, signature, key);
        });
    const Verification verification = co_await verifying;
    // The calls in the first three cases do not return, so none of them runs into the next.
    switch (verification.verdict) {
    case Verdict::unreadable:
        notSaved(verification.error);
    case Verdict::checksum:
        checksumMismatch();
    case Verdict::signature:
        notSigned();
    case Verdict::ok:
        break;
    }
    if (cancel.cancelled())
        throw UpdateCancelled();
    // The installer checks the archive again, against this signature, before unpacking it.
    saveSignature(place.fd(), signatureName, signature);
    // Comes last, so the final name appears only for a verified archive whose signature already
    // lies beside it.
    part.moveTo(name);
    co_return QDir(place.path()).filePath(archive.name);
}

} // namespace brintle
