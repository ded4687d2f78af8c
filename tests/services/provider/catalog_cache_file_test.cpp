// The saved-library file: format, damage, atomic replacement, folder handling.
#include "services/provider/catalog_cache.h"

#include "support/await_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brintle;
using brintle::test::awaitTask;

namespace {

// Name and password are fixed, while address and user can vary; as those two go into the key, a
// different address means a different file.
Source source(const char *url = "http://p", const char *user = "u")
{
    return Source{QStringLiteral("Mine"), SourceType::xtream, QString::fromLatin1(url), QString::fromLatin1(user),
                  QStringLiteral("secret")};
}

// Numbers in the file have their highest byte first, so 2 becomes 00 00 00 02. The damage tests
// use this to overwrite single fields.
QByteArray bigEndian(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return {bytes, 4};
}

// A failed ASSERT leaves just this helper, and the calling test goes on. The file is closed when
// the function returns, so the bytes are on disk for the load that follows.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CatalogCacheFileTest : public ::testing::Test
{
protected:
    // The folder is made ahead of any save, because some tests write into it or change its mode
    // directly.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/library"))); }
    [[nodiscard]] QString support() const { return m_dir.path(); }
    // Repeats the cache's own path rule, library/<key>.lib under the support folder, so tests can
    // inspect or replace the file on disk.
    [[nodiscard]] QString pathOf(const Source &s) const
    {
        return m_dir.path() + QStringLiteral("/library/") + CatalogCache::keyOf(s) + QStringLiteral(".lib");
    }
    std::optional<CachedLibrary> load(const Source &s) { return awaitTask(CatalogCache::load(s, support())); }

    QTemporaryDir m_dir;
};

} // namespace

TEST(CatalogCacheKeyTest, KeyIsTypeAddressAndUserOnly)
{
    const Source list{QStringLiteral("A"), SourceType::m3u, QStringLiteral("list"), {}, {}};
    // Pins the exact recipe: the first 20 hex digits of the SHA-1 of type, address and user joined
    // by bars. The last bar stays even with an empty user. With another recipe, files already
    // saved would no longer be found.
    EXPECT_EQ(CatalogCache::keyOf(list),
              QString::fromLatin1(QCryptographicHash::hash("m3u|list|", QCryptographicHash::Sha1).toHex().left(20)));
    Source renamed = list;
    renamed.name = QStringLiteral("B");
    renamed.pass = QStringLiteral("other");
    EXPECT_EQ(CatalogCache::keyOf(renamed), CatalogCache::keyOf(list));
    Source otherUser = list;
    otherUser.user = QStringLiteral("x");
    EXPECT_NE(CatalogCache::keyOf(otherUser), CatalogCache::keyOf(list));
}

TEST_F(CatalogCacheFileTest, SixBodiesRoundTripByteForByte)
{
    QList<QByteArray> bodies;
    // Sizes run from 0 to 5000 bytes, and the index goes into the content, so an empty body is
    // covered and two swapped bodies would be noticed.
    for (int i = 0; i < 6; ++i) {
        QByteArray body;
        for (int j = 0; j < 1000 * i; ++j)
            body.append(char((j * 31 + i) & 0xFF));
        bodies.append(body);
    }
    // The explicit length keeps the zero byte in the middle, where a plain C string would end. The
    // literal has six bytes of its own; the seventh is its terminating zero.
    bodies[2] = QByteArray("[]\0\r\n\xFF", 7);
    awaitTask(CatalogCache::save(source(), QStringLiteral("x"), bodies, support()));
    const auto loaded = load(source());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->kind, "x");
    EXPECT_EQ(loaded->blobs, bodies);
    // The save time is the file's modification time.
    EXPECT_EQ(loaded->savedAt, QFileInfo(pathOf(source())).lastModified());
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(pathOf(source())).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "it can hold provider addresses with credentials";

    // A newer save replaces the file and leaves nothing else behind.
    awaitTask(CatalogCache::save(source(), QStringLiteral("m"), {QByteArray("#EXTM3U\n")}, support()));
    const auto replaced = load(source());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->kind, "m");
    EXPECT_EQ(replaced->blobs, QList<QByteArray>{QByteArray("#EXTM3U\n")});
    EXPECT_EQ(QDir(support() + QStringLiteral("/library")).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(load(source("http://other")));
}

TEST_F(CatalogCacheFileTest, OnlyThisUserMayEnterTheFolder)
{
    // The saved bodies hold stream addresses with the login in them.
    const auto modeOf = [](const QString &path) {
        struct stat info{};
        // EXPECT and not ASSERT, since the lambda returns a value and a fatal assertion needs a
        // void function.
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    const QString library = support() + QStringLiteral("/library");
    // Sets a known loose mode first, because the mode from SetUp depends on the umask of whoever
    // runs the tests.
    ASSERT_EQ(::chmod(QFile::encodeName(library).constData(), 0755), 0);
    awaitTask(CatalogCache::save(source(), QStringLiteral("m"), {QByteArray("#EXTM3U\n")}, support()));
    EXPECT_EQ(modeOf(library), 0700u) << "a looser folder is tightened";
    EXPECT_TRUE(load(source()));

    QTemporaryDir fresh;
    // Neither app nor library exists yet, so the save has to create both levels.
    const QString made = fresh.path() + QStringLiteral("/app/library");
    awaitTask(CatalogCache::save(source(), QStringLiteral("m"), {QByteArray("#EXTM3U\n")},
                                 fresh.path() + QStringLiteral("/app")));
    EXPECT_EQ(modeOf(made), 0700u) << "a new folder is made so";
    EXPECT_TRUE(awaitTask(CatalogCache::load(source(), fresh.path() + QStringLiteral("/app"))));
}

TEST(CatalogCacheEncodeTest, LargeAndEmptyBodiesRoundTrip)
{
    // Pieces larger than the compressor's output step, and nothing at all.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, and the unsigned arithmetic wraps by
    // definition. Such noise hardly compresses, so the compressed side is large, while the 5 MiB
    // of one letter is tiny when compressed and large when unpacked.
    quint32 state = 12345;
    for (char &c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    const QList<QByteArray> payloads{noise, QByteArray(), QByteArray(5 << 20, 'a'), QByteArray("[]")};
    const QByteArray file = CatalogCache::encode(QStringLiteral("x"), payloads);
    ASSERT_FALSE(file.isEmpty());
    const auto decoded = CatalogCache::decode(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, "x");
    EXPECT_EQ(decoded->blobs, payloads);
    // A file with no bodies at all is still valid, not damaged.
    EXPECT_TRUE(CatalogCache::decode(CatalogCache::encode(QStringLiteral("m"), {})));
}

TEST_F(CatalogCacheFileTest, DamagedFilesLoadAsNone)
{
    const QByteArray good = CatalogCache::encode(QStringLiteral("x"), {QByteArray("abc"), QByteArray("defgh")});
    // The damage is done to the unpacked content, which is then compressed again. The gzip
    // checksum is right that way, and the refusal has to come from the decoder's own checks.
    const QByteArray content = *gunzipBytes(good, 1000);
    const auto gz = [](const QByteArray &c) { return *gzipBytes(c); };
    QByteArray version2 = content;
    version2.replace(0, 4, bigEndian(2));
    QByteArray hugeCount = content;
    hugeCount.replace(4, 4, bigEndian(0xFFFFFFFFu));
    // The content ends with the last body's 4-byte length and its 5 bytes "defgh", so that length
    // starts 9 bytes from the end.
    QByteArray hugeLength = content;
    hugeLength.replace(content.size() - 9, 4, bigEndian(0xFFFFFFF0u));
    QByteArray badKind = content;
    badKind[9] = char(0xFF);

    struct Case {
        const char *label;
        QByteArray file;
    };
    const Case cases[] = {
        {"version 2", gz(version2)},
        {"only eight bytes", gz(content.left(8))},
        {"last entry cut short", gz(content.left(content.size() - 2))},
        {"compressed stream cut short", good.left(good.size() - 10)},
        {"not gzip", QByteArray("[]{\"live\":1}")},
        {"empty file", QByteArray()},
        {"count beyond the content", gz(hugeCount)},
        {"length beyond the content", gz(hugeLength)},
        {"kind not UTF-8", gz(badKind)},
    };
    // The untouched file must decode; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(CatalogCache::decode(good));
    // Goes through decode() and through a load from disk, as both must answer with none and not
    // with part of a library.
    for (const auto &c : cases) {
        EXPECT_FALSE(CatalogCache::decode(c.file)) << c.label;
        writeFile(pathOf(source()), c.file);
        EXPECT_FALSE(load(source())) << c.label;
    }
    // Content beyond the cap is refused without inflating it all.
    EXPECT_FALSE(CatalogCache::decode(gz(content + QByteArray(4096, 'z')), 1024));
    // The 4096 added bytes alone exceed the cap of 1024 but fit into 8192, so the same content is
    // refused above and accepted here.
    EXPECT_TRUE(CatalogCache::decode(gz(content + QByteArray(4096, 'z')), 8192)) << "trailing bytes are not read";
}

TEST_F(CatalogCacheFileTest, SizeAndClearTouchOnlyLibraryFiles)
{
    awaitTask(CatalogCache::save(source("http://a"), QStringLiteral("m"), {QByteArray(5000, 'a')}, support()));
    awaitTask(CatalogCache::save(source("http://b"), QStringLiteral("m"), {QByteArray(100, 'b')}, support()));
    const QString part = support() + QStringLiteral("/library/left-over.lib.part");
    writeFile(part, QByteArray(777, 'p'));
    // Taken from the files on disk, because the bodies are compressed and their 5000 and 100 bytes
    // say little about the file sizes. The 777 bytes of the .part file are left out.
    const qint64 expected = QFileInfo(pathOf(source("http://a"))).size() + QFileInfo(pathOf(source("http://b"))).size();
    EXPECT_EQ(awaitTask(CatalogCache::size(support())), expected);
    awaitTask(CatalogCache::clear(support()));
    EXPECT_EQ(awaitTask(CatalogCache::size(support())), 0);
    EXPECT_TRUE(QFile::exists(part));
    EXPECT_FALSE(load(source("http://a")));
}

TEST_F(CatalogCacheFileTest, UnavailableFolderTurnsTheCacheOff)
{
    // A plain file stands where the support folder should be, so no library folder can be made
    // beneath it. Saving and clearing then do nothing, loading gives none and the size is 0.
    const QString blocked = support() + QStringLiteral("/a-file");
    writeFile(blocked, "x");
    awaitTask(CatalogCache::save(source(), QStringLiteral("m"), {QByteArray("body")}, blocked));
    EXPECT_FALSE(awaitTask(CatalogCache::load(source(), blocked)));
    EXPECT_EQ(awaitTask(CatalogCache::size(blocked)), 0);
    awaitTask(CatalogCache::clear(blocked));
}

TEST_F(CatalogCacheFileTest, TheSourcesPasswordNeverReachesTheFile)
{
    // The secret stands in two addresses and in a channel name, so hiding it must work on the
    // whole body and not just on links.
    const QByteArray playlist = "#EXTM3U\n#EXTINF:-1,News\nhttp://p/live/u/s3cr3t/1.ts\n"
                                "#EXTINF:-1,s3cr3t in a name\nhttp://p/live/u/s3cr3t/2.ts\n";
    awaitTask(CatalogCache::save(source(), QStringLiteral("playlist"), {playlist}, support(), "s3cr3t"));
    QFile file(pathOf(source()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is compressed, so it has to be unpacked before the search; looking through the raw
    // bytes would find nothing either way.
    const std::optional<QByteArray> content = gunzipBytes(file.readAll(), CatalogCache::kContentCap);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->contains("s3cr3t"));

    const auto restored = awaitTask(CatalogCache::load(source(), support(), "s3cr3t"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->blobs, QList<QByteArray>{playlist}) << "put back byte for byte";
    EXPECT_FALSE(awaitTask(CatalogCache::load(source(), support(), {})))
        << "without its password the copy is not used, and the library is fetched again";
}

TEST_F(CatalogCacheFileTest, CopiesThatCannotHideTheSecretAreHandledWithoutLoss)
{
    // A copy saved before passwords were hidden still loads, with or without the password.
    const QByteArray older = "#EXTM3U\nhttp://p/live/u/s3cr3t/1.ts\n";
    // Saved without a secret, so no marker goes into the file and a later load has nothing to put
    // back, whichever password it is given.
    awaitTask(CatalogCache::save(source(), QStringLiteral("playlist"), {older}, support()));
    for (const QString &secret : {QString(), QStringLiteral("s3cr3t")}) {
        const auto loaded = awaitTask(CatalogCache::load(source(), support(), secret));
        ASSERT_TRUE(loaded) << secret.toStdString();
        EXPECT_EQ(loaded->blobs.value(0), older);
    }
    // A body that already holds the marker could not be told apart on load: it is not saved, and the
    // copy before it stays.
    const QByteArray marked = "#EXTM3U\n" + CatalogCache::kSecretMarker.toByteArray() + "\n";
    awaitTask(CatalogCache::save(source(), QStringLiteral("playlist"), {marked}, support(), "s3cr3t"));
    const auto kept = awaitTask(CatalogCache::load(source(), support(), "s3cr3t"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->blobs.value(0), older);
}
