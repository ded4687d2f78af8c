/*
 * Checks the JSON preference store by closing and reopening it on one file, as a restart would,
 * and by looking at the file itself. Setters change memory first; the file follows on flush(), on
 * destruction or when the event loop runs. Writes are accepted only after a successful open(). A
 * file that cannot be read makes open() throw and is moved aside, so that the next attempt starts
 * empty.
 */
#include "platform/json_preferences_store.h"

#include "support/failure_of.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

using namespace brintle;

namespace {

class JsonPreferencesStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // The prefs folder does not exist at first, so a store that saves here has to create it.
    [[nodiscard]] QString path() const { return m_dir.filePath(QStringLiteral("prefs/preferences.json")); }

    void writeFile(const QByteArray &bytes) const
    {
        // May run before a store has created the folder. A failed assertion below leaves only this
        // helper, not the calling test.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    [[nodiscard]] QStringList setAsideFiles() const
    {
        // Matches by prefix because the rest of the name varies; a folder that does not exist
        // gives an empty list.
        return QDir(QFileInfo(path()).absolutePath())
            .entryList({QStringLiteral("preferences.json.bad-*")}, QDir::Files);
    }
};

TEST_F(JsonPreferencesStoreTest, EveryValueKeepsItsTypeAcrossARestart)
{
    // Many of these values are easily mistaken for a neighbour: 36.0 must not return as an
    // integer, nor "42" as a number. The largest integer needs 63 bits and a double holds 53, so
    // passing through a double would round it up.
    const std::vector<std::pair<QString, PreferenceValue>> cases = {
        {"flagOn", true},
        {"flagOff", false},
        {"count", qint64(20)},
        {"negative", qint64(-1)},
        {"argbWhite", qint64(4294967295LL)},
        {"largest", std::numeric_limits<qint64>::max()},
        {"wholeDouble", 36.0},
        {"fraction", 0.75},
        {"tiny", 1e-300},
        {"empty", QString()},
        {"unicode", QStringLiteral("Ñandú \u00e9t\u00e9 \U0001F4FA \"quoted\"\n")},
        {"looksLikeNumber", QStringLiteral("42")},
        {"emptyList", QStringList()},
        {"list", QStringList{"a", "", "{\"id\":1}"}},
    };
    {
        // No flush here: leaving the block destroys the store, and that must save the values.
        JsonPreferencesStore store(path());
        store.open();
        for (const auto &[key, value] : cases)
            EXPECT_TRUE(store.setValue(key, value)) << key.toStdString();
    }
    JsonPreferencesStore reopened(path());
    reopened.open();
    for (const auto &[key, value] : cases) {
        const auto stored = reopened.value(key);
        ASSERT_TRUE(stored) << key.toStdString();
        // Compares the stored type on its own, so that 36.0 coming back as 36 is reported as a
        // change of type.
        EXPECT_EQ(stored->index(), value.index()) << key.toStdString();
        EXPECT_TRUE(*stored == value) << key.toStdString();
    }
    EXPECT_EQ(reopened.keys().size(), qsizetype(cases.size()));
}

// Readers do not convert: the text "20" is no integer, and neither is the double 10.0, although it
// is whole. A missing key gives nullopt instead of an exception.
TEST_F(JsonPreferencesStoreTest, TypedReadersRefuseAnotherType)
{
    JsonPreferencesStore store(path());
    store.open();
    store.setString("bufferSecs", "20");
    store.setInt("speed", 2);
    store.setDouble("seek", 10.0);

    EXPECT_THROW((void)store.getInt("bufferSecs"), PreferencesError);
    EXPECT_THROW((void)store.getBool("bufferSecs"), PreferencesError);
    EXPECT_THROW((void)store.getInt("seek"), PreferencesError);
    // A whole number is a valid double; the opposite is not.
    EXPECT_EQ(store.getDouble("speed"), 2.0);
    EXPECT_EQ(store.getString("missing"), std::nullopt);
    EXPECT_EQ(test::failureOf<PreferencesError>([&] { return store.getStringList("bufferSecs"); }),
              "The saved preference \"bufferSecs\" is not a list of texts");
}

TEST_F(JsonPreferencesStoreTest, FileIsPrivateToTheUserAndRemovalsPersist)
{
    {
        JsonPreferencesStore store(path());
        store.open();
        store.setString("tmdbKey", "k");
        store.setString("gone", "x");
        // Puts the file on disk while the store is still open, so its mode can be read after the
        // first save.
        ASSERT_TRUE(store.flush());
        struct stat info{};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
        // The mask drops the file type bits; 0600 lets the owner read and write and gives others
        // nothing.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Comes after the flush, so only the destructor can save it. The second mode check
        // therefore sees a file that was written again.
        store.remove("gone");
    }
    JsonPreferencesStore reopened(path());
    reopened.open();
    EXPECT_EQ(reopened.keys(), QStringList{"tmdbKey"});
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JsonPreferencesStoreTest, WritesOfOneTurnReachTheDiskWithoutAnExplicitFlush)
{
    JsonPreferencesStore store(path());
    store.open();
    store.setBool("a", true);
    store.setBool("b", false);
    // The setters have returned but the save is deferred, so nothing is on disk until the event
    // loop runs inside qWaitFor.
    EXPECT_FALSE(QFileInfo::exists(path()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path()); }, 2000));
    JsonPreferencesStore other(path());
    other.open();
    EXPECT_EQ(other.getBool("a"), true);
    EXPECT_EQ(other.getBool("b"), false);
}

// A refused write must leave no trace: the early value does not appear once the store opens, and
// NaN and infinity, which JSON cannot express, add no key.
TEST_F(JsonPreferencesStoreTest, NonFiniteNumbersAndWritesBeforeOpenAreRefused)
{
    JsonPreferencesStore store(path());
    EXPECT_FALSE(store.setBool("early", true));
    store.open();
    EXPECT_FALSE(store.setDouble("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(store.setDouble("inf", std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST_F(JsonPreferencesStoreTest, UnreadableFileFailsOpenAndIsKeptAside)
{
    // Some cases are broken JSON, others valid JSON of a shape the store does not hold. The last
    // number is 2^64 - 1, beyond the signed 64-bit range.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"not JSON", R"({"layout": "deck",)"},
        {"empty file", ""},
        {"a list at the top", "[1, 2]"},
        {"a null member", R"({"a": null})"},
        {"an object member", R"({"a": {"b": 1}})"},
        {"a list holding a number", R"({"a": ["x", 1]})"},
        {"a number beyond 64 bits", R"({"a": 18446744073709551615})"},
    };
    for (const auto &[label, bytes] : cases) {
        SCOPED_TRACE(label);
        // Clears what the previous case left, so that the count of exactly one below belongs to
        // this case.
        for (const QString &old : setAsideFiles())
            QFile::remove(QFileInfo(path()).absolutePath() + "/" + old);
        writeFile(bytes);

        JsonPreferencesStore store(path());
        EXPECT_THROW(store.open(), PreferencesError);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.setString("layout", "marquee"));
        // Succeeds with nothing to save. It must not create a new file, which the next check
        // confirms.
        ASSERT_TRUE(store.flush());

        EXPECT_FALSE(QFileInfo::exists(path()));
        const QStringList kept = setAsideFiles();
        ASSERT_EQ(kept.size(), 1);
        QFile keptFile(QFileInfo(path()).absolutePath() + "/" + kept.first());
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        // The kept copy has to match byte for byte, so nothing the user had is lost.
        EXPECT_EQ(keptFile.readAll(), bytes);

        // Trying again starts from empty preferences; the kept file stays untouched.
        store.open();
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.keys().isEmpty());
    }
}

// Two failures in quick succession must get different names, or the second file would overwrite
// the first.
TEST_F(JsonPreferencesStoreTest, ASecondBadFileDoesNotReplaceTheFirst)
{
    writeFile("garbage one");
    EXPECT_THROW(JsonPreferencesStore(path()).open(), PreferencesError);
    writeFile("garbage two");
    EXPECT_THROW(JsonPreferencesStore(path()).open(), PreferencesError);
    EXPECT_EQ(setAsideFiles().size(), 2);
}

TEST_F(JsonPreferencesStoreTest, ReloadReadsWhatAnotherWriterStored)
{
    JsonPreferencesStore store(path());
    store.open();
    store.setString("mine", "kept");
    // The second store reads only the file, so "mine" must be there before it can be removed.
    ASSERT_TRUE(store.flush());

    {
        // The block ends before the reload, because the destructor is what writes these changes.
        JsonPreferencesStore other(path());
        other.open();
        other.setInt("bufferSecs", 60);
        other.remove("mine");
    }
    // The file has changed by now, but the store answers from memory until reload() is called.
    EXPECT_EQ(store.getInt("bufferSecs"), std::nullopt);
    store.reload();
    EXPECT_EQ(store.getInt("bufferSecs"), 60);
    EXPECT_FALSE(store.contains("mine"));

    // A file broken by the other writer fails the reload and leaves memory as it was.
    writeFile("{");
    // Like open(), a failed reload moves the file aside, but the values already loaded stay:
    // bufferSecs is still 60.
    EXPECT_THROW(store.reload(), PreferencesError);
    EXPECT_EQ(store.getInt("bufferSecs"), 60);
    EXPECT_EQ(setAsideFiles().size(), 1);
}

} // namespace
