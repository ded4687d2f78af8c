#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;

namespace brintle {

class HttpClient;

struct NetImageLimits {
    int decodedImages = 300;                  // pictures kept decoded in memory
    qint64 decodedBytes = qint64(48) << 20;   // their pixels together
    qint64 diskBytes = qint64(256) << 20;     // files in the cache folder together
    int downloads = 6;                        // at once
    int maxSide = 8192;                       // a picture wider or taller is refused unread
    std::chrono::milliseconds timeout{30000}; // one download, redirects included
};

// Network pictures for the image views: downloaded once through the plain HTTP client, kept as
// files in a private folder (named by the SHA-256 of the address, indexed in SQLite with their
// size and last use, the least recently used going first past the disk limit) and kept decoded
// at the asked width in memory. A picture's size is read before it is decoded, so damaged or
// oversized pictures never reach the decoder. Lives on the thread that made it; file reading,
// checking, decoding and writing run on the global thread pool.
class NetImageCache : public QObject
{
    Q_OBJECT

public:
    // The picture, or a null image and the reason (addresses already removed).
    using Done = std::function<void(const QImage &image, const QString &error)>;

    // `client` must outlive the cache; none: plainHttp().
    explicit NetImageCache(QString folder, NetImageLimits limits = {}, const HttpClient *client = nullptr,
                           QObject *parent = nullptr);
    ~NetImageCache() override;
    NetImageCache(const NetImageCache &) = delete;
    NetImageCache &operator=(const NetImageCache &) = delete;

    // The per-user cache folder for pictures.
    [[nodiscard]] static QString defaultFolder();
    // The file name of an address: the hex SHA-256 of its text.
    [[nodiscard]] static QString nameFor(const QString &url);

    // Calls `done` once, on this object's thread, with the picture decoded `width` pixels wide
    // (its own width when 0) unless cancelled first; a picture already decoded is answered
    // before this returns. The answer is a ticket for cancel().
    quint64 load(const QString &url, int width, Done done);
    // Drops the wait; a download nobody waits for any more stops.
    void cancel(quint64 ticket);
    // Empties the decoded pictures, the files and the index.
    void clear();
    void setLimits(const NetImageLimits &limits);

    [[nodiscard]] const NetImageLimits &limits() const { return m_limits; }
    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] int decodedCount() const { return static_cast<int>(m_decoded.size()); }
    [[nodiscard]] qint64 decodedBytes() const { return m_decodedBytes; }
    [[nodiscard]] int diskFiles() const { return static_cast<int>(m_files.size()); }
    [[nodiscard]] qint64 diskBytes() const { return m_diskBytes; }
    [[nodiscard]] int downloading() const { return m_running; }
    // Why the index could not be opened; empty when it works. Without it pictures are not kept.
    [[nodiscard]] const QString &indexError() const { return m_indexError; }

Q_SIGNALS:
    // A file was written and indexed (tests wait on it).
    void stored(const QString &name);

private:
    struct Waiter {
        quint64 ticket;
        Done done;
    };
    struct Job; // one address at one width
    struct Download;
    struct Decoded {
        QImage image;
        std::list<QString>::iterator order;
    };
    struct FileEntry {
        qint64 size = 0;
        qint64 lastUse = 0;
    };

    void openIndex();
    void startJob(const QString &jobKey);
    void readFromDisk(const QString &jobKey);
    void needDownload(const QString &jobKey);
    void pump();
    void downloaded(const QString &name, QByteArray bytes);
    void finishJob(const QString &jobKey, const QImage &image, const QString &error);
    void keepDecoded(const QString &jobKey, const QImage &image);
    void trimDecoded();
    void touch(const QString &name);
    void index(const QString &name, qint64 size);
    void forget(const QString &name, bool removeFile);
    void trimDisk(const QString &keep);
    void exec(const char *sql);

    QString m_folder;
    NetImageLimits m_limits;
    const HttpClient *m_client;
    sqlite3 *m_db = nullptr;
    QString m_indexError;
    quint64 m_nextTicket = 1;
    qint64 m_clock = 0;

    QHash<QString, std::shared_ptr<Job>> m_jobs;           // by "name:width"
    QHash<quint64, QString> m_tickets;                     // ticket -> job key
    QHash<QString, std::shared_ptr<Download>> m_downloads; // by name
    std::deque<QString> m_queue;                           // names waiting for a download slot
    int m_running = 0;

    QHash<QString, Decoded> m_decoded; // by job key
    std::list<QString> m_decodedOrder; // most recent first
    qint64 m_decodedBytes = 0;

    QHash<QString, FileEntry> m_files;
    std::map<qint64, QString> m_byUse; // last use -> name
    qint64 m_diskBytes = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// What a picture's bytes hold, read from its header and end without decoding it.
struct ImageCheck {
    QSize size;
    QString error; // empty when the picture may be decoded
};
[[nodiscard]] ImageCheck checkImage(const QByteArray &bytes, int maxSide);
// Decodes `bytes` `width` pixels wide (its own width when 0) after checkImage.
[[nodiscard]] QImage decodeImage(const QByteArray &bytes, int width, int maxSide, QString *error);

} // namespace brintle
