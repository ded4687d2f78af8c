/*
 * Drives the process-wide crash guard through real files in a temporary folder. While a playback
 * runs, step and log lines go to a session file; ending the playback moves that file to the last
 * log. Pointing the guard at the same folder again stands in for a new start of the process: a
 * session file still there becomes the pending report and the last log. The guard's functions are
 * static, so the fixture aims them at a fresh folder before each test, and the tests read the
 * files back.
 */
#include "services/diagnostics/crash_guard.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

class CrashGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CrashGuard::initIn(m_dir.path());
    }
    // Leave the process-wide guard pointing at nothing that outlives this test.
    void TearDown() override { CrashGuard::initIn(m_dir.filePath(QStringLiteral("gone"))); }

    [[nodiscard]] QString session() const { return m_dir.filePath(CrashGuard::sessionFileName()); }
    [[nodiscard]] QString lastLog() const { return m_dir.filePath(CrashGuard::lastLogFileName()); }

    // Expects rather than asserts, since a fatal assertion cannot be used in a function that
    // returns a value; a file that fails to open is recorded as a failure and reads as empty text.
    static QString read(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Builds a new QFileInfo on each call, because one object may cache the size it first saw. A
    // missing file counts as 0 bytes.
    static qint64 size(const QString &path) { return QFileInfo(path).size(); }

    QTemporaryDir m_dir;
};

const QRegularExpression kLine(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] (.*)$"));

// Strips the time from each line, so tests compare only the words after it: "[10:00:00.000] step
// props" gives "step props". The closing line feed leaves one empty element after the split, and
// the loop stops before it.
QStringList entries(const QString &text)
{
    QStringList result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line feed";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const auto match = kLine.match(lines[i]);
        EXPECT_TRUE(match.hasMatch()) << lines[i].toStdString();
        result << match.captured(1);
    }
    return result;
}

} // namespace

TEST_F(CrashGuardTest, OnePlaybackIsWrittenThenMovedToTheLastLog)
{
    CrashGuard::begin(QStringLiteral("live"));
    CrashGuard::mark(QStringLiteral("props"));
    const QString text = read(session());
    EXPECT_EQ(entries(text), QStringList({QStringLiteral("step begin live"), QStringLiteral("step props")}));
    const CrashReport report(text);
    EXPECT_EQ(report.lastStep(), QStringLiteral("props"));
    EXPECT_TRUE(report.duringStartup());

    CrashGuard::log(QStringLiteral("Sender „Ärger“ stalled"));
    EXPECT_EQ(CrashGuard::lastLog(), read(session())) << "a running playback shows its own breadcrumbs";
    EXPECT_EQ(entries(CrashGuard::lastLog()).last(), QStringLiteral("log Sender „Ärger“ stalled"));

    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The mask leaves out the "user" bits, which Qt reports as the owner's again.
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | ownerOnly;
    // The mask also holds the owner's two bits, so equality asks for both: the owner can read and
    // write, and group and others can do neither.
    EXPECT_EQ(QFile::permissions(session()) & others, ownerOnly) << "breadcrumbs are the user's own";
    const QString before = read(session());
    CrashGuard::end();
    EXPECT_FALSE(QFile::exists(session()));
    EXPECT_EQ(read(lastLog()), before);
    EXPECT_EQ(CrashGuard::lastLog(), before);
    EXPECT_EQ(QFile::permissions(lastLog()) & others, ownerOnly) << "so is the last playback's log";

    CrashGuard::begin(QStringLiteral("second"));
    EXPECT_EQ(entries(read(session())), QStringList({QStringLiteral("step begin second")}))
        << "begin replaces whatever came before";
    CrashGuard::end();
    EXPECT_EQ(entries(read(lastLog())), QStringList({QStringLiteral("step begin second")}));
}

TEST_F(CrashGuardTest, EndWithoutBreadcrumbsChangesNothing)
{
    EXPECT_EQ(CrashGuard::lastLog(), QString()) << "neither file exists";
    CrashGuard::end();
    EXPECT_FALSE(QFile::exists(lastLog()));
    EXPECT_EQ(CrashGuard::lastLog(), QString());
}

TEST_F(CrashGuardTest, LogLinesStopAtTheCapWhileStepsContinue)
{
    CrashGuard::begin(QStringLiteral("live"));
    const QString chunk(1000, QLatin1Char('x'));
    // A line is written while the count is within the cap, so the file may end a little beyond it.
    while (size(session()) <= CrashGuard::kLogCap) {
        const qint64 before = size(session());
        CrashGuard::log(chunk);
        // Being fatal, this also keeps the loop from running forever if the file stops growing
        // early.
        ASSERT_GT(size(session()), before) << "log line dropped below the cap";
    }
    // A log line here is 1020 bytes: 15 for the time and its space, 4 for "log ", 1000 for the
    // chunk and 1 for the line feed. The last one starts at the cap at the latest, so the
    // overshoot stays below 1100.
    EXPECT_LT(size(session()), CrashGuard::kLogCap + 1100);

    const qint64 full = size(session());
    CrashGuard::log(QStringLiteral("one more"));
    EXPECT_EQ(size(session()), full) << "log line written past the cap";
    CrashGuard::mark(QStringLiteral("playing"));
    EXPECT_GT(size(session()), full);
    EXPECT_EQ(entries(read(session())).last(), QStringLiteral("step playing"));
    EXPECT_EQ(CrashReport(read(session())).lastStep(), QStringLiteral("playing"));

    // A new begin resets the count as well as the file; without that, the log line after it would
    // be dropped.
    CrashGuard::begin(QStringLiteral("next"));
    CrashGuard::log(QStringLiteral("counted afresh"));
    EXPECT_EQ(entries(read(session())).last(), QStringLiteral("log counted afresh"));
}

TEST_F(CrashGuardTest, CapCountsCharactersNotBytes)
{
    CrashGuard::begin(QStringLiteral("x"));
    // Two bytes per character: a byte count would stop after half as many lines.
    const QString chunk(1000, QChar(0x00E9));
    int written = 0;
    for (int i = 0; i < 60; ++i) {
        const qint64 before = size(session());
        CrashGuard::log(chunk);
        written += size(session()) > before ? 1 : 0;
    }
    EXPECT_EQ(written, 49);
}

TEST_F(CrashGuardTest, LeftoverFileBecomesThePendingReport)
{
    CrashGuard::begin(QStringLiteral("tv.example.com"));
    CrashGuard::mark(QStringLiteral("open"));
    CrashGuard::log(QStringLiteral("engine: stall"));
    const QString leftover = read(session());

    // The process ended here; the next start finds the file.
    CrashGuard::initIn(m_dir.path());
    ASSERT_TRUE(CrashGuard::pending().has_value());
    EXPECT_EQ(CrashGuard::pending()->text(), leftover);
    EXPECT_EQ(CrashGuard::pending()->lastStep(), QStringLiteral("open"));
    EXPECT_TRUE(CrashGuard::pending()->duringStartup());
    EXPECT_FALSE(QFile::exists(session()));
    EXPECT_EQ(read(lastLog()), leftover);
    EXPECT_EQ(CrashGuard::lastLog(), leftover);

    CrashGuard::clearPending();
    EXPECT_FALSE(CrashGuard::pending().has_value());

    // Nothing left over: no report, and the guard writes again.
    CrashGuard::initIn(m_dir.path());
    EXPECT_FALSE(CrashGuard::pending().has_value());
    CrashGuard::mark(QStringLiteral("x"));
    EXPECT_TRUE(QFile::exists(session()));
}

TEST_F(CrashGuardTest, LogsOutsideAPlaybackAreReportedWithAnUnknownStep)
{
    // The quoted word step sits inside a log text, so it must not be taken for a step.
    CrashGuard::log(QStringLiteral("boot: step \"guide\" skipped"));
    CrashGuard::initIn(m_dir.path());
    ASSERT_TRUE(CrashGuard::pending().has_value());
    EXPECT_EQ(CrashGuard::pending()->lastStep(), QStringLiteral("unknown"));
    EXPECT_FALSE(CrashGuard::pending()->duringStartup());
}

TEST_F(CrashGuardTest, BlankLeftoverIsMovedButGivesNoReport)
{
    write(session(), " \n\t\r\n");
    write(lastLog(), "older playback\n");
    CrashGuard::initIn(m_dir.path());
    EXPECT_FALSE(CrashGuard::pending().has_value());
    EXPECT_FALSE(QFile::exists(session()));
    // The last log is replaced although the leftover holds only white space; only the report is
    // held back.
    EXPECT_EQ(read(lastLog()), QStringLiteral(" \n\t\r\n"));
}

TEST_F(CrashGuardTest, UnusableFolderLeavesTheBreadcrumbsOff)
{
    // A plain file as the parent makes the folder impossible to create, whatever rights the test
    // runs with.
    const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
    write(blocker, "x");
    const QString folder = blocker + QStringLiteral("/crash");
    CrashGuard::initIn(folder);
    CrashGuard::begin(QStringLiteral("live"));
    CrashGuard::mark(QStringLiteral("props"));
    CrashGuard::log(QStringLiteral("x"));
    CrashGuard::end();
    EXPECT_FALSE(CrashGuard::pending().has_value());
    EXPECT_EQ(CrashGuard::lastLog(), QString());
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(CrashGuardTest, UnreadableLeftoverLeavesTheBreadcrumbsOff)
{
    // A folder where the file should be cannot be read or replaced.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(CrashGuard::sessionFileName()));
    CrashGuard::initIn(m_dir.path());
    CrashGuard::log(QStringLiteral("x"));
    EXPECT_TRUE(QFileInfo(session()).isDir());
    EXPECT_FALSE(QFile::exists(lastLog()));
}

TEST(CrashGuardInitTest, UsesTheApplicationDataFolder)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty path would make QDir mean the current folder, and outside test mode the path would
    // be the user's real data folder. Both checks must pass before the recursive removal below.
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    QDir(folder).removeRecursively();

    CrashGuard::init();
    CrashGuard::begin(QStringLiteral("live"));
    // The file names are spelled out here, while the fixture asks the guard for them, so a changed
    // name on disk is noticed here.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("playback.session"))));
    CrashGuard::end();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("last_playback.log"))));
    QDir(folder).removeRecursively();
}
