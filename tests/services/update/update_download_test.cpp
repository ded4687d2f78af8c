#include "l10n/added_texts.h"
#include "services/update/update_download.h"

#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/release_keys.h"
#include "support/tls_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::HttpTestServer;
using brintle::test::KeyPair;
using brintle::test::TlsFiles;

namespace {

// Serves both as the listed asset name and as the file name expected in the folder; the signature
// uses the same name with .sig added.
const QString kName = QStringLiteral("brintle-2.0.0-linux-x64.tar.gz");
const QString kNotSigned =
    QStringLiteral("The download is not signed by the Brintle project, so it was not installed.");
const QString kMismatch = QStringLiteral("The download did not match its checksum, so it was not installed.");

// Gives bare lower-case hex, the same form the update check produces after dropping the digest's
// prefix.
QString sha256Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A successful run fills path and leaves error empty; a failed one does the opposite. A cancelled
// run sets both cancelled and error. The progress pairs are bytes received and bytes expected, in
// the order of the calls.
struct Outcome {
    QString path;
    QString error;
    bool cancelled = false;
    QList<QPair<qint64, qint64>> progress;
    bool progressOffThread = false;
};

// The release's download host on 127.0.0.1 over TLS, and a download folder of the test's own.
class DownloadTest : public ::testing::Test
{
protected:
    DownloadTest()
        : m_server(std::make_unique<httplib::SSLServer>(m_tls.certificate().toLocal8Bit().constData(),
                                                        m_tls.key().toLocal8Bit().constData()))
    {
        // 262161 bytes. The odd 17 make the size no multiple of the 8192-byte pieces that /chunked
        // sends, so its last piece is a short one.
        m_archive.resize(256 * 1024 + 17);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(m_archive.data()), m_archive.size() / 4);
        m_files["/files/archive"] = m_archive.toStdString();
        m_files["/files/archive.sig"] = m_key.sign(m_archive);
        // These three signatures fail for different reasons: a proper signature from a fresh key,
        // one by the right key over an archive with an extra byte, and the right one cut from 64
        // to 63 bytes.
        m_files["/files/other-key.sig"] = KeyPair().sign(m_archive);
        m_files["/files/other-bytes.sig"] = m_key.sign(m_archive + "x");
        m_files["/files/short.sig"] = m_files["/files/archive.sig"].substr(0, 63);
        m_files["/files/half"] = m_archive.left(m_archive.size() / 2).toStdString();

        auto &routes = m_server.routes();
        // Handlers look up m_files without a lock. That works because the map is filled before
        // listen() and its contents do not change afterwards.
        routes.Get("/files/.*", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            const auto found = m_files.find(req.path);
            if (found == m_files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        // The archive without a length, in pieces.
        routes.Get("/chunked", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    // The offset is the number of bytes sent so far. After 32 full pieces it is
                    // 262144 and 17 bytes remain; the next call finds the end and closes the body
                    // with done().
                    if (offset >= size_t(m_archive.size())) {
                        sink.done();
                        return true;
                    }
                    const qsizetype piece = std::min<qsizetype>(8192, m_archive.size() - qsizetype(offset));
                    return sink.write(m_archive.constData() + offset, size_t(piece));
                });
        });
        // Bytes for ever, until the reader stops.
        routes.Get("/endless", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink &sink) {
                static const std::string piece(16384, 'x');
                // Once the reader has closed the connection the write fails, and the false it
                // returns ends this handler.
                return sink.write(piece.data(), piece.size());
            });
        });
        // A first piece, then nothing until the test ends.
        routes.Get("/stall", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t offset, httplib::DataSink &sink) {
                                                 if (offset == 0)
                                                     return sink.write(m_archive.constData(), 1000);
                                                 // Waiting gives up the mutex, so count() and hits()
                                                 // still work while a download hangs here. The 30 s
                                                 // are only an upper bound; normally the destructor
                                                 // ends the wait. Returning false then breaks the
                                                 // body off.
                                                 std::unique_lock lock(m_mutex);
                                                 m_wake.wait_for(lock, 30s, [this] { return m_released; });
                                                 return false;
                                             });
        });
        // The wanted status is taken from the path, so /status/503 would answer 503. The body is
        // there to show that an error page is never kept as a download.
        routes.Get(R"(/status/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.status = std::stoi(req.matches[1].str());
            res.set_content("error page", "text/plain");
        });
        routes.Get("/to-http", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            // The port is read when the request comes in, because a test can set it only after
            // this constructor has run.
            res.set_redirect(QStringLiteral("http://127.0.0.1:%1/files/archive").arg(m_plainPort.load()).toStdString());
        });
        m_server.listen();
        // Only the path is set here. The folder does not exist yet, so the download has to create
        // it unless a test puts something there first.
        m_folder = m_root.filePath(QStringLiteral("cache/update"));
    }

    // Runs before the members are destroyed, so a handler waiting in /stall is let go before
    // m_server stops; otherwise stopping could take the rest of its 30 s. The flag is set under
    // the mutex so that a handler about to wait cannot miss the wake-up.
    ~DownloadTest() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    void count(const std::string &path)
    {
        std::lock_guard lock(m_mutex);
        ++m_hits[path];
    }

    // The sum over all paths, so a result of 0 means that neither archive nor signature was asked
    // for.
    [[nodiscard]] int hits()
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto &[path, n] : m_hits)
            total += n;
        return total;
    }

    // Describes the real archive whatever the path serves: the digest is that of m_archive, and
    // the size is too unless one is given. Leaving the size out is not the same as passing 0,
    // which means the list gives no size.
    [[nodiscard]] UpdatePick pick(const QString &archivePath,
                                  const QString &signaturePath = QStringLiteral("/files/archive.sig"),
                                  std::optional<qint64> size = std::nullopt) const
    {
        return {
            {kName, m_server.url(archivePath), size.value_or(m_archive.size()), sha256Of(m_archive)},
            {kName + QStringLiteral(".sig"), m_server.url(signaturePath), 64, std::nullopt},
        };
    }

    // Accepts the server's certificate and the fixture's key; the other settings keep their
    // defaults, so a test changes only the one it is about.
    [[nodiscard]] UpdateDownloadOptions options() const
    {
        UpdateDownloadOptions options;
        options.http = {.ipv4First = false, .caBundle = m_tls.certificate()};
        options.publicKey = m_key.publicKey;
        return options;
    }

    // Waits for the download and records how it ended. Progress is written to a local without a
    // lock, and the thread check shows whether the calls really arrive on the caller's thread;
    // once one does not, the flag stays set.
    Outcome run(const UpdatePick &pick, const UpdateDownloadOptions &options, UpdateCancel cancel = {})
    {
        Outcome outcome;
        QThread *caller = QThread::currentThread();
        const auto progress = [&outcome, caller](qint64 received, qint64 expected) {
            outcome.progress.append({received, expected});
            outcome.progressOffThread |= QThread::currentThread() != caller;
        };
        try {
            outcome.path = awaitTask(downloadUpdate(pick, std::move(cancel), m_folder, progress, options));
        } catch (const UpdateCancelled &error) {
            outcome.cancelled = true;
            outcome.error = QString::fromUtf8(error.what());
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }

    // What the download folder holds.
    [[nodiscard]] QStringList entries() const
    {
        // Hidden and system entries are included so that a leftover part file or a dangling link
        // cannot go unnoticed. A folder that does not exist gives an empty list.
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    // A failed ASSERT leaves only this function. The test is marked as failed but its body carries
    // on.
    void plantFile(const QString &name, const QByteArray &bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(m_folder));
        QFile file(QDir(m_folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TlsFiles m_tls{QStringLiteral("downloads.test")};
    KeyPair m_key;
    QByteArray m_archive;
    // Keys are request paths, values the bytes served there.
    std::map<std::string, std::string> m_files;
    QTemporaryDir m_root;
    QString m_folder;
    std::atomic<int> m_plainPort{9}; // nothing is meant to reach it
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex, as is m_hits; /stall waits for it to become true.
    bool m_released = false;
    std::map<std::string, int> m_hits;
    // Last, so that it stops before anything its handlers use goes away.
    HttpTestServer m_server;
};

// Starts with an older pair and a part file from an ended process. Afterwards only the new archive
// and signature may be left, so the download has to sweep up the stale part file as well as
// replace the pair.
TEST_F(DownloadTest, AVerifiedArchiveReplacesTheOldFileWithProgressOnTheCallersThread)
{
    plantFile(kName, "an older download");
    plantFile(kName + QStringLiteral(".sig"), "an older signature");
    plantFile(kName + QStringLiteral(".0123456789abcdef.part"), "left by a process that ended");

    const Outcome outcome = run(pick(QStringLiteral("/files/archive")), options());
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.path, QDir(m_folder).filePath(kName));
    // The signature stays beside the archive for the installer to check again.
    EXPECT_EQ(entries(), (QStringList{kName, kName + QStringLiteral(".sig")}));
    QFile file(outcome.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both archives.
    EXPECT_TRUE(file.readAll() == m_archive);
    QFile signature(outcome.path + QStringLiteral(".sig"));
    ASSERT_TRUE(signature.open(QIODevice::ReadOnly));
    EXPECT_EQ(signature.readAll().toStdString(), m_files["/files/archive.sig"]);
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(outcome.path).constData(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_FALSE(outcome.progress.isEmpty());
    EXPECT_EQ(outcome.progress.last(), qMakePair(qint64(m_archive.size()), qint64(m_archive.size())));
    // Equal neighbours are allowed: progress may repeat a number but not go back.
    for (qsizetype i = 1; i < outcome.progress.size(); ++i)
        EXPECT_LE(outcome.progress[i - 1].first, outcome.progress[i].first);
    EXPECT_FALSE(outcome.progressOffThread);
}

// The chunked answer announces no length, so the expected half of the progress pair can only come
// from the list. With 0 listed it stays 0, and the digest and signature still decide whether the
// archive is accepted.
TEST_F(DownloadTest, WithoutALengthProgressExpectsTheListedSizeOrNothing)
{
    struct Case {
        const char *label;
        qint64 listed;
    };
    for (const Case &c : {Case{"the list gives the size", 256 * 1024 + 17}, Case{"the list gives no size", 0}}) {
        SCOPED_TRACE(c.label);
        const Outcome outcome =
            run(pick(QStringLiteral("/chunked"), QStringLiteral("/files/archive.sig"), c.listed), options());
        ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        ASSERT_FALSE(outcome.progress.isEmpty());
        EXPECT_EQ(outcome.progress.last(), qMakePair(qint64(m_archive.size()), c.listed));
        EXPECT_EQ(entries(), (QStringList{kName, kName + QStringLiteral(".sig")}));
    }
}

// Each failure must empty the folder, including the older archive planted before the run, so no
// outdated file can be taken for the new one.
TEST_F(DownloadTest, FailuresLeaveNoFileBehind)
{
    struct Case {
        const char *label;
        UpdatePick pick;
        QString error;
        std::optional<QPair<qint64, qint64>> lastProgress = std::nullopt;
    };
    UpdatePick wrongDigest = pick(QStringLiteral("/files/archive"));
    wrongDigest.archive.sha256 = sha256Of("other bytes");
    const qint64 size = m_archive.size();
    // In the halved case the server announces 131080 bytes, so progress ends at 131080 of 131080
    // while the error says 131080 of the listed 262161. A signature page that answers 404 reports
    // an unsigned download, not the status. The case with an empty error listed 100 bytes too few;
    // how much had arrived at the stop is not fixed, so only the start of its message is compared.
    const Case cases[] = {
        {"a missing page", pick(QStringLiteral("/status/404")), QStringLiteral("The download failed (404).")},
        {"a server error", pick(QStringLiteral("/status/500")), QStringLiteral("The download failed (500).")},
        {"a success other than 200", pick(QStringLiteral("/status/203")), QStringLiteral("The download failed (203).")},
        {"fewer bytes than listed, the length driving the progress", pick(QStringLiteral("/files/half")),
         QStringLiteral("The download was cut short (%1 of %2 bytes). Try again.").arg(size / 2).arg(size),
         qMakePair(size / 2, size / 2)},
        {"more bytes than listed",
         pick(QStringLiteral("/files/archive"), QStringLiteral("/files/archive.sig"), size - 100), QString()},
        {"a checksum that does not match", wrongDigest, kMismatch},
        {"a missing signature", pick(QStringLiteral("/files/archive"), QStringLiteral("/files/none.sig")), kNotSigned},
        {"a signature by another key", pick(QStringLiteral("/files/archive"), QStringLiteral("/files/other-key.sig")),
         kNotSigned},
        {"a signature over other bytes",
         pick(QStringLiteral("/files/archive"), QStringLiteral("/files/other-bytes.sig")), kNotSigned},
        {"a signature of the wrong length", pick(QStringLiteral("/files/archive"), QStringLiteral("/files/short.sig")),
         kNotSigned},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        plantFile(kName, "an older download");
        const Outcome outcome = run(c.pick, options());
        EXPECT_TRUE(outcome.path.isEmpty());
        if (c.error.isEmpty())
            EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("The download was cut short (")))
                << outcome.error.toStdString();
        else
            EXPECT_EQ(outcome.error, c.error);
        if (c.lastProgress) {
            ASSERT_FALSE(outcome.progress.isEmpty());
            EXPECT_EQ(outcome.progress.last(), *c.lastProgress);
        }
        EXPECT_EQ(entries(), QStringList()) << "neither the part file nor the older file stays";
    }
}

TEST_F(DownloadTest, ABodyPastTheListedSizeStopsAtOnce)
{
    // Without the stop this body never ends.
    const Outcome outcome =
        run(pick(QStringLiteral("/endless"), QStringLiteral("/files/archive.sig"), 100000), options());
    ASSERT_TRUE(outcome.error.startsWith(QStringLiteral("The download was cut short (")))
        << outcome.error.toStdString();
    // Takes the number out of the message: the text after the first bracket, then its first word.
    // From "(114688 of 100000 bytes)" this gives 114688.
    const qint64 received = outcome.error.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_GT(received, 100000);
    // Data arrives in blocks, so some overshoot is normal; one MiB past the listed size is the
    // limit allowed here.
    EXPECT_LT(received, 100000 + (qint64(1) << 20)) << "the transfer went on past the listed size";
    EXPECT_TRUE(outcome.error.endsWith(QStringLiteral(" of 100000 bytes). Try again.")));
    EXPECT_EQ(entries(), QStringList());

    // Without a listed size, the cap stops it.
    UpdateDownloadOptions capped = options();
    // 65536 bytes. The cap has to hold both for /endless, which announces no length, and for the
    // archive, whose announced 262161 bytes are already too many.
    capped.unlistedSizeCap = qint64(64) * 1024;
    for (const QString &path : {QStringLiteral("/endless"), QStringLiteral("/files/archive")}) {
        SCOPED_TRACE(path.toStdString());
        const Outcome stopped = run(pick(path, QStringLiteral("/files/archive.sig"), 0), capped);
        EXPECT_EQ(stopped.error,
                  QStringLiteral("The response is larger than the 64 KiB allowed here; the download was stopped."));
        EXPECT_EQ(entries(), QStringList());
    }
}

// All four refusals must happen before the network is used, which the hit count at the end proves
// for them together. A missing digest is reported like a wrong one, and a missing key like a bad
// signature.
TEST_F(DownloadTest, NothingIsFetchedWithoutADigestOrAKey)
{
    UpdatePick noDigest = pick(QStringLiteral("/files/archive"));
    noDigest.archive.sha256.reset();
    EXPECT_EQ(run(noDigest, options()).error, kMismatch);

    UpdateDownloadOptions keyless = options();
    keyless.publicKey.clear();
    EXPECT_EQ(run(pick(QStringLiteral("/files/archive")), keyless).error, kNotSigned);

    UpdateCancel cancelled;
    cancelled.cancel();
    EXPECT_TRUE(run(pick(QStringLiteral("/files/archive")), options(), cancelled).cancelled);

    UpdatePick escaping = pick(QStringLiteral("/files/archive"));
    // Joined to the folder, this name would lead to a file one level above it.
    escaping.archive.name = QStringLiteral("../") + kName;
    EXPECT_EQ(run(escaping, options()).error, QStringLiteral("The download has a file name that cannot be used."));
    EXPECT_EQ(hits(), 0);
}

TEST_F(DownloadTest, CancelWakesAStalledDownloadAtOnce)
{
    UpdateCancel cancel;
    // The timer fires on the calling thread, so waiting for the download has to keep the event
    // loop running. The lambda cancels its own copy, which works because copies of an UpdateCancel
    // share one state.
    QTimer::singleShot(300ms, [cancel] { cancel.cancel(); });
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = run(pick(QStringLiteral("/stall")), options(), cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.error, QStringLiteral("Cancelled"));
    // The default stall limit is 60 s and the route itself holds on for 30 s, so only the cancel
    // can end the run this early.
    EXPECT_LT(clock.elapsed(), 5000) << "cancel must not wait for the next chunk or the stall limit";
    EXPECT_EQ(entries(), QStringList()) << "no part file stays";
}

TEST_F(DownloadTest, AStalledDownloadFailsAtTheInjectedLimit)
{
    EXPECT_EQ(UpdateDownloadOptions().stallLimit, 60s);
    UpdateDownloadOptions quick = options();
    quick.stallLimit = 300ms;
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = run(pick(QStringLiteral("/stall")), quick);
    EXPECT_EQ(outcome.error, QString::fromUtf8(kAnswerStalled));
    // The lower bound shows that the limit was really waited for; it is a little under 300 to
    // leave room for timer rounding.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(entries(), QStringList());
}

TEST_F(DownloadTest, DownloadsGoOverHttpsOnly)
{
    HttpTestServer plain;
    std::atomic<int> plainHits{0};
    // Serves the true archive, so a client that did come here would get good bytes. Only the https
    // rule can make these two downloads fail.
    plain.routes().Get(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++plainHits;
        res.set_content(m_archive.toStdString(), "application/octet-stream");
    });
    // Must be set before /to-http is asked, as that route builds its target from this port.
    m_plainPort = plain.listen();

    UpdatePick overHttp = pick(QStringLiteral("/files/archive"));
    overHttp.archive.url = plain.url(QStringLiteral("/files/archive"));
    EXPECT_EQ(run(overHttp, options()).error, QStringLiteral("Only https addresses can be fetched here."));
    EXPECT_EQ(run(pick(QStringLiteral("/to-http")), options()).error,
              QStringLiteral("The server redirected to an address that is not https."));
    EXPECT_EQ(plainHits.load(), 0);
    EXPECT_EQ(entries(), QStringList());
}

// The update folder itself is a link to another directory. The refusal must come before any
// request and before anything is written through the link, so the target stays empty and the
// server sees no hit.
TEST_F(DownloadTest, ALinkPlantedWhereTheFolderGoesIsRefused)
{
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The parent has to exist before the link can be made, and the last part must not, or the
    // link's place would be taken.
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(QFile::link(elsewhere, m_folder));

    const Outcome outcome = run(pick(QStringLiteral("/files/archive")), options());
    EXPECT_EQ(outcome.error,
              QStringLiteral("Brintle cannot use the folder %1 for updates: it is a link or belongs to someone else.")
                  .arg(m_folder));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(hits(), 0);
}

} // namespace
