#pragma once

#include "services/diagnostics/perf_log.h"

#include "models/media.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace brintle {

// Payloads up to this many bytes parse on the calling thread: starting a worker would cost
// more than the parse itself.
inline constexpr qint64 kParseOnCallerLimit = 204'799;

namespace detail {

template<typename Job>
QCoro::Task<std::invoke_result_t<Job &>> runParseJob(qint64 bytes, Job job)
{
    using Result = std::invoke_result_t<Job &>;
    if (bytes <= kParseOnCallerLimit)
        co_return job();

    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([job = std::move(job)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(job());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace detail

// Runs a parse job, on a background worker when the payload is large, and records its
// duration in PerfLog under `label`, also when it fails. The job must hold only plain values
// (bytes, texts, numbers): it is moved to the worker and its result is handed back. A failure
// of the job is the failure of the returned task on either path.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job &>> parseAway(QString label, qint64 bytes, Job job)
{
    return PerfLog::time(std::move(label), [bytes, job = std::move(job)]() mutable {
        return detail::runParseJob(bytes, std::move(job));
    });
}
// The raw bodies of a source's last successful download, as the cache file keeps them.
struct CachedLibrary {
    QList<QByteArray> blobs;
    QString kind;
    QDateTime savedAt;
};

// One gzip file per source under "<application data>/library", holding the provider's bytes
// exactly as received. Compression and file work run on workers; nothing here reports an
// error: a cache that cannot be written or read is simply absent.
class CatalogCache
{
public:
    CatalogCache() = delete;

    static constexpr quint32 kVersion = 1;
    // Stands for the secret in a saved payload; providers' text never holds an escape character.
    static constexpr QByteArrayView kSecretMarker{"\x1b"
                                                  "secret"
                                                  "\x1b"};
    // Larger decompressed content is taken for a damaged or hostile file.
    static constexpr qint64 kContentCap = qint64(1) << 30;

    // The first 20 hexadecimal characters of SHA-1 of "type|url|user".
    [[nodiscard]] static QString keyOf(const Source &source);

    // `folder` empty: the application's own; a folder that cannot be made turns the cache off.
    // `secret` (the source's password) never reaches the file: it is kept as kSecretMarker and
    // put back on load; a file that holds the marker gives nothing without the secret.
    [[nodiscard]] static QCoro::Task<> save(Source source, QString kind, QList<QByteArray> payloads,
                                            QString folder = {}, QString secret = {});
    [[nodiscard]] static QCoro::Task<std::optional<CachedLibrary>> load(Source source, QString folder = {},
                                                                        QString secret = {});
    [[nodiscard]] static QCoro::Task<> clear(QString folder = {});
    // Deletes the saved library of `source` (the file keyOf names), if there is one.
    [[nodiscard]] static QCoro::Task<> remove(Source source, QString folder = {});
    // The bytes of every saved library together, counted on a worker.
    [[nodiscard]] static QCoro::Task<qint64> size(QString folder = {});

    // The file's bytes, and back; decode gives none for anything but a well-formed version 1
    // file whose content stays within `cap`.
    [[nodiscard]] static QByteArray encode(const QString &kind, const QList<QByteArray> &payloads);
    [[nodiscard]] static std::optional<CachedLibrary> decode(const QByteArray &file, qint64 cap = kContentCap);
    // The payloads with every copy of `secret` replaced by the marker; none when a payload
    // already holds the marker, as it could not be told apart on load.
    [[nodiscard]] static std::optional<QList<QByteArray>> hideSecret(QList<QByteArray> payloads,
                                                                     const QByteArray &secret);
    // The payloads with the secret back in place of the marker; none when the marker is there
    // and the secret is not known.
    [[nodiscard]] static std::optional<QList<QByteArray>> restoreSecret(QList<QByteArray> payloads,
                                                                        const QByteArray &secret);
};

// gzip with deflate level 6; none when zlib fails.
[[nodiscard]] std::optional<QByteArray> gzipBytes(const QByteArray &content);
// The content of a gzip stream; none when it is not gzip, damaged, or larger than `cap`.
[[nodiscard]] std::optional<QByteArray> gunzipBytes(const QByteArray &file, qint64 cap);

} // namespace brintle
