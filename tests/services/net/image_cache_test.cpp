// The picture cache against the test provider's pictures: downloads, the files and their index
// across a restart, the disk and memory limits, and the addresses and pictures it refuses.
#include "services/net/image_cache.h"

#include "services/net/http_client.h"

#include "media_library.h"
#include "support/provider_suite.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::ProviderSuite;
using brintle::testprovider::ServerOptions;

namespace {

// What the cache's callback delivered: a picture with its error unused, or a null image with the
// reason in error.
struct Answer {
    QImage image;
    QString error;
};

// Every test gets a new fixture and with it a new temporary folder, so it starts with an empty
// disk cache. Destroying the cache and calling open() again on the same folder stands for a
// restart of the program.
class ImageCacheTest : public ProviderSuite<ImageCacheTest>
{
public:
    static ServerOptions providerOptions() { return {}; }

protected:
    [[nodiscard]] static QString picture(const QString &path) { return provider().baseUrl() + path; }

    // The cache is given a plain pointer to m_client and so must not outlive the fixture; the
    // tests keep it in a local variable.
    std::unique_ptr<NetImageCache> open(NetImageLimits limits = {})
    {
        return std::make_unique<NetImageCache>(folder(), limits, &m_client);
    }

    // One picture, waited for.
    static Answer load(NetImageCache &cache, const QString &url, int width)
    {
        std::optional<Answer> answer;
        QEventLoop loop;
        cache.load(url, width, [&](const QImage &image, const QString &error) {
            answer = Answer{image, error};
            loop.quit();
        });
        // The callback may already have run inside load(), as it does for a picture kept decoded.
        // quit() has no effect on a loop that isn't running yet, so entering exec() then would
        // block until the 20 s guard.
        if (!answer) {
            QTimer::singleShot(20s, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(answer.has_value()) << url.toStdString();
        // A function that returns a value can't use ASSERT, so a missing answer becomes a null
        // image with an error and the caller's own checks fail on it.
        return answer.value_or(Answer{{}, QStringLiteral("no answer")});
    }

    // Many pictures at once, all waited for.
    static std::vector<Answer> loadAll(NetImageCache &cache, const QStringList &urls, int width)
    {
        // Sized before the first load because callbacks write by index. They may come in any
        // order, and answers[i] still belongs to urls[i].
        std::vector<Answer> answers(std::size_t(urls.size()));
        int left = int(urls.size());
        for (qsizetype i = 0; i < urls.size(); ++i)
            cache.load(urls[i], width, [&answers, &left, i](const QImage &image, const QString &error) {
                // i is captured by value, since the loop has usually moved on by the time a
                // callback runs; answers and left are shared by all of them.
                answers[std::size_t(i)] = Answer{image, error};
                --left;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return left == 0; }, 60000));
        return answers;
    }

    // Counts every logged request on the images route, whatever its address, so a test that wants
    // only its later requests calls clearRequests() first.
    static std::size_t requestsToImages()
    {
        const auto log = server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [](const auto &r) { return r.route == "images"; }));
    }

    // The index's rows, read straight from its file.
    [[nodiscard]] QStringList indexedNames() const
    {
        sqlite3 *db = nullptr;
        QStringList names;
        const QByteArray path = QFile::encodeName(QDir(folder()).filePath(QStringLiteral("index.sqlite")));
        // Opened read-only and without the create flag, so a missing index gives an empty list
        // instead of a new file.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *rows = nullptr;
            sqlite3_prepare_v2(db, "SELECT hash FROM images", -1, &rows, nullptr);
            // rows stays null if the statement can't be prepared, for instance without an images
            // table; the list is then empty and finalizing null does nothing.
            while (rows && sqlite3_step(rows) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0)));
            sqlite3_finalize(rows);
        }
        // SQLite can hand out a handle even when opening fails, so it is closed on both paths.
        sqlite3_close(db);
        // SQL promises no row order without ORDER BY, so the names are sorted and the tests
        // compare against sorted lists.
        names.sort();
        return names;
    }

    [[nodiscard]] bool hasFile(const QString &url) const
    {
        return QFileInfo::exists(QDir(folder()).filePath(NetImageCache::nameFor(url)));
    }

    // Made by the cache, inside a folder of the test.
    [[nodiscard]] QString folder() const { return m_dir.filePath(QStringLiteral("images")); }

    QTemporaryDir m_dir;
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
};

TEST_F(ImageCacheTest, AFirstLoadDownloadsAndARestartReadsTheFilesWithoutARequest)
{
    QStringList urls;
    for (int i = 1; i <= 5; ++i)
        urls << picture(QStringLiteral("/images/movie/%1.jpg").arg(i));
    {
        // The inner block ends the first cache before the folder is opened again, so whatever the
        // second one knows has to come from disk.
        auto cache = open();
        ASSERT_TRUE(cache->indexError().isEmpty()) << cache->indexError().toStdString();
        for (const Answer &answer : loadAll(*cache, urls, 340)) {
            ASSERT_FALSE(answer.image.isNull()) << answer.error.toStdString();
            // 400 x 600 decoded straight to the asked width.
            EXPECT_EQ(answer.image.size(), QSize(340, 510));
        }
        EXPECT_EQ(requestsToImages(), 5u);
        EXPECT_EQ(cache->diskFiles(), 5);
    }
    // The folder is the user's alone.
    const QFile::Permissions mode = QFileInfo(folder()).permissions();
    EXPECT_EQ(mode & 0x7000, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The mask covers the group's and the others' bits. Qt's separate bits for the current user
    // are in neither mask, so they don't disturb the comparison.
    EXPECT_EQ(mode & 0x0077, QFile::Permissions());

    // The index knows the files by the hash of their address only.
    QStringList hashes;
    for (const QString &url : urls)
        hashes << NetImageCache::nameFor(url);
    hashes.sort();
    EXPECT_EQ(indexedNames(), hashes);
    QFile index(QDir(folder()).filePath(QStringLiteral("index.sqlite")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Searching the raw bytes catches an address in any column or table, which the query for the
    // hash column alone would miss.
    const QByteArray indexBytes = index.readAll();
    EXPECT_FALSE(indexBytes.contains("127.0.0.1"));
    EXPECT_FALSE(indexBytes.contains("/images/"));

    // Empties the log so that the zero at the end counts the second cache's requests alone.
    server().clearRequests();
    auto again = open();
    EXPECT_EQ(again->diskFiles(), 5);
    for (const Answer &answer : loadAll(*again, urls, 340))
        EXPECT_EQ(answer.image.width(), 340);
    // Another width of a kept picture is decoded from its file too.
    EXPECT_EQ(load(*again, urls[0], 120).image.size(), QSize(120, 180));
    EXPECT_EQ(requestsToImages(), 0u);
}

TEST_F(ImageCacheTest, DownloadsRunSixAtOnceAndOncePerAddress)
{
    // Slows the downloads down so that several are open together when the timer below looks.
    fault("images", "slow:300");
    auto cache = open();
    QStringList urls;
    for (int i = 1; i <= 14; ++i)
        urls << picture(QStringLiteral("/images/live/%1.jpg").arg(i));
    // Two tiles of the same picture, one of them at another width, share the download.
    urls << urls[0] << urls[1];
    // The highest number seen by looking every 5 ms while loadAll runs the event loop. Sampling
    // can miss a short peak, which is why the lower bound below is a loose 2 while the upper one
    // is the exact limit of 6.
    int most = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { most = std::max(most, cache->downloading()); });
    watch.start(5);
    std::vector<Answer> answers = loadAll(*cache, urls, 300);
    // Asked for after everything has arrived, at a width not decoded yet, so it has to come from
    // the stored file. That makes 17 loads for 14 addresses and 14 requests.
    answers.push_back(load(*cache, urls[1], 100));
    for (const Answer &answer : answers)
        EXPECT_FALSE(answer.image.isNull()) << answer.error.toStdString();
    EXPECT_EQ(requestsToImages(), 14u);
    EXPECT_LE(most, 6);
    EXPECT_GE(most, 2);
}

TEST_F(ImageCacheTest, ADownloadNobodyWaitsForIsStopped)
{
    fault("images", "hold");
    auto cache = open();
    bool answered = false;
    const quint64 first = cache->load(picture(QStringLiteral("/images/movie/1.jpg")), 340,
                                      [&](const QImage &, const QString &) { answered = true; });
    // Waits until the first download has reached the server, so cancelling it later stops a
    // transfer that is really open.
    ASSERT_TRUE(QTest::qWaitFor([] { return requestsToImages() == 1; }, 10000));
    // Queued behind six held downloads, the seventh never starts once cancelled.
    std::vector<quint64> queued;
    for (int i = 2; i <= 7; ++i)
        queued.push_back(cache->load(picture(QStringLiteral("/images/movie/%1.jpg").arg(i)), 340,
                                     [&](const QImage &, const QString &) { answered = true; }));
    // Seven loads were asked for: pictures 1 to 6 take the six places and 7 waits in the queue.
    EXPECT_EQ(cache->downloading(), 6);
    // The waiting seventh is cancelled before the first. The other way round, the place freed by
    // the first would go to the seventh and its request would leave.
    cache->cancel(queued.back());
    cache->cancel(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache->downloading() == 5; }, 10000));
    // Stops one short of the end because the last entry was cancelled above.
    for (std::size_t i = 0; i + 1 < queued.size(); ++i)
        cache->cancel(queued[i]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache->downloading() == 0; }, 10000));
    server().clearFaults();
    // With the hold lifted, this gives a late answer or callback the chance to turn up before the
    // checks that none did.
    QTest::qWait(50);
    EXPECT_FALSE(answered);
    // Some of the six may have been stopped before they reached the server; the seventh never left.
    EXPECT_LE(requestsToImages(), 6u);
    for (const auto &request : server().requests())
        EXPECT_NE(request.path, "/images/movie/7.jpg");
    EXPECT_EQ(cache->diskFiles(), 0);
}

TEST_F(ImageCacheTest, PastTheDiskLimitTheLeastRecentlyUsedFilesGo)
{
    auto cache = open();
    const QString a = picture(QStringLiteral("/images/live/1.jpg"));
    const QString b = picture(QStringLiteral("/images/live/2.jpg"));
    const QString c = picture(QStringLiteral("/images/live/3.jpg"));
    const QString d = picture(QStringLiteral("/images/live/4.jpg"));
    for (const QString &url : {a, b, c})
        ASSERT_FALSE(load(*cache, url, 300).image.isNull());
    const qint64 three = cache->diskBytes();
    NetImageLimits limits;
    // For files of about equal size s this is 3s + s/2, so a fourth file goes over and removing
    // one file is enough to get back under.
    limits.diskBytes = three + three / 6; // room for three files, not four
    cache->setLimits(limits);
    EXPECT_EQ(cache->diskFiles(), 3);

    // a is used again (another width reads its file), so b is now the oldest.
    ASSERT_FALSE(load(*cache, a, 100).image.isNull());
    // From oldest to newest the order is now b, c, a. Storing d passes the limit, and b alone has
    // to go.
    ASSERT_FALSE(load(*cache, d, 300).image.isNull());
    EXPECT_TRUE(hasFile(a));
    EXPECT_FALSE(hasFile(b));
    EXPECT_TRUE(hasFile(c));
    EXPECT_TRUE(hasFile(d));
    EXPECT_LE(cache->diskBytes(), limits.diskBytes);
    // The row goes together with its file, so the index holds a, c and d.
    EXPECT_EQ(indexedNames().size(), 3);

    // The order survives a restart: c is the oldest there.
    cache.reset();
    cache = open(limits);
    // b was removed, so it is downloaded again and needs room. The order kept in the index is c,
    // a, d, and so c goes.
    ASSERT_FALSE(load(*cache, b, 300).image.isNull());
    EXPECT_FALSE(hasFile(c));
    EXPECT_TRUE(hasFile(a));
    EXPECT_TRUE(hasFile(d));
}

TEST_F(ImageCacheTest, TheDecodedPicturesStayWithinCountAndBytes)
{
    auto cache = open();
    QStringList urls;
    for (int i = 1; i <= 400; ++i)
        urls << picture(QStringLiteral("/images/live/%1.jpg").arg(i));
    // Small pictures meet the count limit first ...
    for (const Answer &answer : loadAll(*cache, urls, 32))
        ASSERT_EQ(answer.image.width(), 32);
    // At 32 x 32 pixels and 4 bytes each, 300 pictures take 1228800 bytes, far below 48 MiB, so
    // only the count can have stopped them.
    EXPECT_EQ(cache->decodedCount(), 300);
    EXPECT_LE(cache->decodedBytes(), qint64(48) << 20);
    // ... large ones the byte limit (300 x 300 pixels at 4 bytes: about 135 fit).
    for (const Answer &answer : loadAll(*cache, urls, 300))
        ASSERT_EQ(answer.image.width(), 300);
    EXPECT_LE(cache->decodedCount(), 300);
    EXPECT_LE(cache->decodedBytes(), qint64(48) << 20);
    // The lower bound shows that the cache stays nearly full and drops no more pictures than it
    // needs to.
    EXPECT_GT(cache->decodedBytes(), qint64(40) << 20);
    // 800 loads made 400 requests, so the second round was decoded from the files although most of
    // it needed another size.
    EXPECT_EQ(requestsToImages(), 400u);

    // The most recent answer is kept decoded and answered at once.
    bool atOnce = false;
    // No event loop runs between this call and the check, so the flag is set only if load() calls
    // back before it returns.
    cache->load(urls.last(), 300, [&](const QImage &image, const QString &) { atOnce = !image.isNull(); });
    EXPECT_TRUE(atOnce);
}

TEST_F(ImageCacheTest, RefusedAddressesAndDamagedPicturesGiveNoPicture)
{
    auto cache = open();
    struct Case {
        QString url;
        QString why; // part of the reason, when the cache itself judged
    };
    const std::vector<Case> cases{
        // The HTTP layer's one refusal.
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Only http and https addresses can be fetched.")},
        {QStringLiteral("qrc:/qt/qml/Brintle/Main.qml"),
         QStringLiteral("Only http and https addresses can be fetched.")},
        {QStringLiteral("data:image/png;base64,iVBORw0KGgo="),
         QStringLiteral("Only http and https addresses can be fetched.")},
        {QStringLiteral("ftp://127.0.0.1/poster.jpg"), QStringLiteral("Only http and https addresses can be fetched.")},
        {picture(QStringLiteral("/images/damaged/to-file.jpg")), {}},
        {picture(QStringLiteral("/images/damaged/missing.jpg")), QStringLiteral("404")},
        {picture(QStringLiteral("/images/damaged/truncated.jpg")), QStringLiteral("incomplete")},
        {picture(QStringLiteral("/images/damaged/huge.png")), QStringLiteral("too large")},
    };
    for (const Case &c : cases) {
        const Answer answer = load(*cache, c.url, 340);
        EXPECT_TRUE(answer.image.isNull()) << c.url.toStdString();
        EXPECT_FALSE(answer.error.isEmpty()) << c.url.toStdString();
        EXPECT_TRUE(answer.error.contains(c.why)) << c.url.toStdString() << ": " << answer.error.toStdString();
        // Addresses never reach the reason.
        EXPECT_FALSE(answer.error.contains(QStringLiteral("127.0.0.1"))) << answer.error.toStdString();
    }
    // A refusal leaves nothing behind: no file, no decoded picture and no row in the index.
    EXPECT_EQ(cache->diskFiles(), 0);
    EXPECT_EQ(cache->decodedCount(), 0);
    EXPECT_TRUE(indexedNames().isEmpty());
}

TEST_F(ImageCacheTest, ABodyPastSixteenMebibytesIsRefused)
{
    auto cache = open();
    // 17825792 is 17 x 1048576, one MiB over the limit in the test's name.
    for (const char *kind : {"huge:17825792", "huge-chunked:17825792"}) {
        fault("images", kind);
        const Answer answer = load(*cache, picture(QStringLiteral("/images/movie/1.jpg")), 340);
        EXPECT_TRUE(answer.image.isNull()) << kind;
        EXPECT_FALSE(answer.error.isEmpty()) << kind;
    }
    EXPECT_EQ(cache->diskFiles(), 0);
}

TEST_F(ImageCacheTest, TheCheckReadsOnlyTheHeaderAndTheEnd)
{
    // A header claiming 50,000 x 50,000 is refused from its size alone; a cut JPEG from its end.
    const std::string huge = testprovider::pngClaiming(50000, 50000);
    // The size is reported along with the error, so the header was read before the picture was
    // refused for exceeding 8192 on a side.
    const ImageCheck hugeCheck = checkImage(QByteArray::fromStdString(huge), 8192);
    EXPECT_EQ(hugeCheck.size, QSize(50000, 50000));
    EXPECT_FALSE(hugeCheck.error.isEmpty());

    auto cache = open();
    // A width of 0 gives the picture at its own size, here 400 x 600.
    const Answer whole = load(*cache, picture(QStringLiteral("/images/movie/9.jpg")), 0);
    ASSERT_EQ(whole.image.size(), QSize(400, 600));
    QFile file(QDir(folder()).filePath(NetImageCache::nameFor(picture(QStringLiteral("/images/movie/9.jpg")))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(checkImage(bytes, 8192).error.isEmpty());
    // Cutting 200 bytes off the end leaves the header whole, so size and format still look right
    // and only the check of the end can notice it.
    EXPECT_FALSE(checkImage(bytes.left(bytes.size() - 200), 8192).error.isEmpty());
    // The side limit counts: 600 high is too much for a limit of 500.
    EXPECT_FALSE(checkImage(bytes, 500).error.isEmpty());
    EXPECT_FALSE(checkImage(QByteArray("<html>not a picture</html>"), 8192).error.isEmpty());
}

TEST_F(ImageCacheTest, AnAddressWithQuotesAndSqlWordsIsKeptAndReadBack)
{
    // Pasted into the text of a statement, the quote would close the string and the rest would run
    // as SQL. The address also has to give a usable file name, which nameFor() derives from its
    // hash.
    const QString url =
        picture(QStringLiteral("/images/series/4.jpg?title=%1").arg(QStringLiteral("x'); DROP TABLE images; --\"")));
    {
        auto cache = open();
        const Answer answer = load(*cache, url, 340);
        ASSERT_FALSE(answer.image.isNull()) << answer.error.toStdString();
        EXPECT_EQ(cache->diskFiles(), 1);
    }
    server().clearRequests();
    auto again = open();
    EXPECT_EQ(again->diskFiles(), 1);
    EXPECT_EQ(load(*again, url, 340).image.width(), 340);
    EXPECT_EQ(requestsToImages(), 0u);
    // One row under the expected name shows that the table survived and that the second cache
    // added no duplicate.
    EXPECT_EQ(indexedNames(), QStringList{NetImageCache::nameFor(url)});
}

TEST_F(ImageCacheTest, ClearEmptiesFilesIndexAndMemory)
{
    auto cache = open();
    const QString url = picture(QStringLiteral("/images/movie/2.jpg"));
    // Connected before the load, so the signal of the first stored file can't be missed.
    QSignalSpy stored(cache.get(), &NetImageCache::stored);
    ASSERT_FALSE(load(*cache, url, 340).image.isNull());
    EXPECT_EQ(stored.count(), 1);
    cache->clear();
    EXPECT_EQ(cache->diskFiles(), 0);
    EXPECT_EQ(cache->diskBytes(), 0);
    EXPECT_EQ(cache->decodedCount(), 0);
    EXPECT_FALSE(hasFile(url));
    EXPECT_TRUE(indexedNames().isEmpty());

    server().clearRequests();
    // The same address and width as before: had clear() left the file or the decoded picture, this
    // load would need no request and the count would be 0.
    ASSERT_FALSE(load(*cache, url, 340).image.isNull());
    EXPECT_EQ(requestsToImages(), 1u);
}

} // namespace
