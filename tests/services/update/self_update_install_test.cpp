/*
 * Runs the self-update from a downloaded archive to the restarted program, using real folders and
 * real processes. A fixture starts an old program, serves a release and collects what the programs
 * write to a shared log; the tests read the order of events from that log and compare folder
 * snapshots taken before and after. The helper program works outside the test process, so its
 * effects are polled for with waitUntil. Other tests cover the delayed quit and the refusals that
 * must come before anything is staged.
 */
#include "services/update/self_update.h"

#include "platform/json_preferences_store.h"
#include "support/update_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace brintle;
using namespace brintle::test;
using namespace std::chrono_literals;

namespace {

// The parameter is the text the install fixture is built with, so each TEST_P here runs once for
// each kind of folder name.
class SelfUpdateInstallTest : public ::testing::TestWithParam<const char *>
{};

// Follows a successful update to its end: preferences saved, old program ended, new one started,
// old folder kept as a backup and the staging folder gone.
TEST_P(SelfUpdateInstallTest, ASignedArchiveReplacesTheWholeAppFolderOnceTheOldProgramHasEnded)
{
    InstallFixture fixture{QString::fromUtf8(GetParam())};
    fixture.startOld();
    const UpdateAsset asset = fixture.download(releaseMembers(QStringLiteral("v2"), fixture.log()));

    QTemporaryDir data;
    auto preferences = std::make_shared<JsonPreferencesStore>(data.filePath(QStringLiteral("preferences.json")));
    preferences->open();
    // This change is made right before install, so it is in the file afterwards only if install
    // saves the store itself.
    preferences->setString(QStringLiteral("last"), QStringLiteral("written just before"));
    InstallOptions options;
    options.preferences = preferences;
    options.settleTime = 1s;
    // An empty text means that install succeeded. ASSERT stops here on an error, as the waits
    // below would otherwise run until they time out.
    const QString error = fixture.install(asset, options);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Saved before the process may end, without waiting for the store's own write.
    EXPECT_TRUE(contentOf(data.filePath(QStringLiteral("preferences.json"))).contains("written just before"));

    // Two starts are expected: v1 from startOld and v2 from the helper. On a timeout the whole log
    // is printed, joined with bars.
    ASSERT_TRUE(waitUntil([&] { return fixture.startedVersions().size() == 2; }))
        << linesOf(fixture.log()).join(QLatin1Char('|')).toStdString();
    // One call means that the running app was asked to end, and asked once only.
    EXPECT_EQ(fixture.quits(), 1);
    // The helper waited: the old program had ended before the new one started.
    EXPECT_EQ(linesOf(fixture.log()).mid(1, 2).join(QLatin1Char('|')).section(QLatin1Char(' '), 0, 1),
              QStringLiteral("v1 ended|v2"));

    // The replaced folder is kept under this name. The start of v2 in the log does not prove that
    // the helper has finished, so the folder is polled for.
    const QString previous = fixture.app() + QStringLiteral(".previous");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(previous); }));
    EXPECT_EQ(contentOf(fixture.app() + QStringLiteral("/bin/brintle")),
              versionProgram(QStringLiteral("v2"), fixture.log()));
    EXPECT_EQ(contentOf(fixture.app() + QStringLiteral("/lib/libApp.so")), "library v2");
    // The backup has to equal the snapshot of the old app, so that going back restores all of it
    // and not just the program.
    EXPECT_EQ(snapshotOf(previous), fixture.before());
    // The complete list is compared, so a leftover staging folder beside the app makes the check
    // fail. It may vanish a little later than the new program starts, hence the wait.
    const QStringList installed{QStringLiteral("brintle"), QStringLiteral("brintle.previous")};
    EXPECT_TRUE(waitUntil([&] { return fixture.besideApp() == installed; }))
        << "no staging folder stays: " << fixture.besideApp().join(QLatin1Char(' ')).toStdString();
}

// Covers the way back: v2 is put in place and started, ends at once, and the helper restores and
// starts v1.
TEST_P(SelfUpdateInstallTest, ANewVersionThatFailsAtOnceIsRolledBackAndTheOldOneStartedAgain)
{
    InstallFixture fixture{QString::fromUtf8(GetParam())};
    fixture.startOld();
    const UpdateAsset asset =
        fixture.download(releaseMembers(QStringLiteral("v2"), fixture.log(), /*failsAtOnce=*/true));

    // Install still reports success, because v2 fails only after the work has been handed to the
    // helper. The failure shows in the log alone.
    const QString error = fixture.install(asset);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Three starts: v1 from startOld, v2 from the helper, then v1 again after the rollback.
    ASSERT_TRUE(waitUntil([&] { return fixture.startedVersions().size() == 3; }))
        << linesOf(fixture.log()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fixture.startedVersions(),
              (QStringList{QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v1")}));
    // These two checks do not poll, so the old folder must be back, and the failed version and the
    // backup name gone, by the time v1 is started again.
    EXPECT_EQ(snapshotOf(fixture.app()), fixture.before());
    EXPECT_EQ(fixture.besideApp(), QStringList{QStringLiteral("brintle")});
}

// The second name holds a quote and blanks, which would break a shell command that inserts the
// path without quoting it.
INSTANTIATE_TEST_SUITE_P(Places, SelfUpdateInstallTest, ::testing::Values("plain", "it's a folder"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // folder names cannot serve as names themselves.
                             return info.index == 0 ? std::string("Plain") : std::string("QuoteAndSpace");
                         });

// Runs the helper program directly, without install, to force a failed exchange. It must report
// the reason, start the old program again and clean up.
TEST(SelfUpdateHelperTest, AnExchangeThatCannotHappenRestartsTheOldProgram)
{
    InstallFixture fixture{QStringLiteral("place")};
    // A staging folder on another file system: the rename gives EXDEV.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brintle-staging-XXXXXX"));
    // A rename fails with EXDEV only between different file systems. If /dev/shm is missing or has
    // the same device number as the app's place, the exchange would not fail as intended, so the
    // test is skipped.
    struct stat appInfo{}, stagingInfo{};
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(fixture.place()).constData(), &appInfo) != 0
        || ::stat(QFile::encodeName(elsewhere.path()).constData(), &stagingInfo) != 0
        || appInfo.st_dev == stagingInfo.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // The staged version has an executable program in the expected place, so the failed rename is
    // left as the reason for the error.
    writeFile(elsewhere.filePath(QStringLiteral("brintle/bin/brintle")),
              versionProgram(QStringLiteral("v2"), fixture.log()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A process id that no process has: the helper does not wait.
    const ProgramRun helper = runProgram(
        builtProgram(QStringLiteral("brintle-update")),
        {QStringLiteral("999999999"), QStringLiteral("0"), fixture.app(), elsewhere.path(), QStringLiteral("1000")});
    // Exit code 1 and the system's text for EXDEV show that the helper stopped at the rename and
    // not at some earlier check.
    EXPECT_EQ(helper.exitCode, 1) << helper.err;
    EXPECT_NE(helper.err.find("Invalid cross-device link"), std::string::npos) << helper.err;
    // startOld is not called in this test, so the single v1 in the log can only have been started
    // by the helper.
    ASSERT_TRUE(waitUntil([&] { return fixture.startedVersions() == QStringList{QStringLiteral("v1")}; }));
    EXPECT_EQ(snapshotOf(fixture.app()), fixture.before());
    EXPECT_EQ(fixture.besideApp(), QStringList{QStringLiteral("brintle")});
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path())) << "the staging folder is removed";
}

// Calls _quitSoon on its own, with a counter in place of a real quit, to see when the file is
// written in relation to the quit callback.
TEST(SelfUpdateQuitTest, PreferencesAreSavedAtOnceAndAgainWhenTheApplicationEnds)
{
    QTemporaryDir data;
    const QString file = data.filePath(QStringLiteral("preferences.json"));
    auto preferences = std::make_shared<JsonPreferencesStore>(file);
    preferences->open();
    preferences->setString(QStringLiteral("before"), QStringLiteral("one"));
    int quits = 0;
    QByteArray savedAtQuit;
    QElapsedTimer clock;
    qint64 quitAfter = -1;
    clock.start();
    // The callback captures locals by reference, so it has to run before the test returns; the
    // wait below sees to that. It reads the file inside the callback, because a read after the
    // wait could not tell whether the save came before the quit.
    SelfUpdate::_quitSoon(preferences, 400ms, [&] {
        ++quits;
        quitAfter = clock.elapsed();
        savedAtQuit = contentOf(file);
    });
    // Before the event loop runs again: the store's own write has not happened yet.
    EXPECT_TRUE(contentOf(file).contains("\"before\""));
    // Set after the first save and before the 400 ms are over. It must be in the file when the
    // callback reads it.
    preferences->setString(QStringLiteral("meanwhile"), QStringLiteral("two"));

    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, 10s));
    // The limit is 20 ms below the requested 400 ms, so a timer that fires slightly early passes
    // while an immediate quit fails.
    EXPECT_GE(quitAfter, 380);
    EXPECT_TRUE(savedAtQuit.contains("\"meanwhile\""));
    EXPECT_EQ(quits, 1);
}

// Refusals that come before anything is unpacked.
TEST(SelfUpdateRefusalTest, NothingIsStagedWhenTheAppCannotBeReplaced)
{
    InstallFixture fixture{QStringLiteral("place")};
    const UpdateAsset asset = fixture.download(releaseMembers(QStringLiteral("v2"), fixture.log()));
    struct Case {
        const char *label;
        UpdateTarget target;
        QString executable;
        QString error;
    };
    // This program lies directly in the place and not in a bin folder, so no app folder can be
    // derived from its path.
    const QString loose = fixture.place() + QStringLiteral("/brintle-loose");
    writeFile(loose, "#!/bin/sh\n", QFile::ReadOwner | QFile::ExeOwner);
    const Case cases[] = {
        {"another system", UpdateTarget::windows, fixture.app() + QStringLiteral("/bin/brintle"),
         QStringLiteral("Brintle cannot install updates on this system. Install the new version by hand.")},
        {"a program outside a bin folder", UpdateTarget::linux, loose,
         QStringLiteral("Could not find the app to replace. Install the new version by hand.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        InstallOptions options;
        options.executablePath = c.executable;
        // A refused install must leave the app running, so a call to quit is itself a failure.
        options.quit = [] { ADD_FAILURE() << "quit"; };
        QString error;
        try {
            // The first argument is a path that does not exist. The expected texts are about the
            // system or the app folder, so those checks have to come before the download is read.
            awaitTask(SelfUpdate::install(QStringLiteral("/nonexistent"), asset, c.target, options));
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        EXPECT_EQ(error, c.error);
        // The loose program was put there by this test. Any further entry would be something that
        // install staged.
        EXPECT_EQ(fixture.besideApp(), (QStringList{QStringLiteral("brintle"), QStringLiteral("brintle-loose")}));
    }
}

// As a user who may not write to the app folder; the test below runs it so when the tests run
// as root, whom mode bits do not stop.
void expectUnwritableAppRefused(const QString &app)
{
    InstallOptions options;
    options.executablePath = app + QStringLiteral("/bin/brintle");
    options.quit = [] { ADD_FAILURE() << "quit"; };
    // This asset is never downloaded here, so the refusal has to come from the check of the app
    // folder.
    const UpdateAsset asset{kLinuxArchive, QStringLiteral("https://dl.test/") + kLinuxArchive, 1, QStringLiteral("00")};
    QString error;
    try {
        awaitTask(SelfUpdate::install(QStringLiteral("/nonexistent"), asset, UpdateTarget::linux, options));
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    EXPECT_EQ(error,
              QStringLiteral("Brintle cannot change the files in ") + app
                  + QStringLiteral(". Move it to a folder you own, or run it as an administrator."));
}

// Does its work only in the child process started by the next test, which passes the app folder in
// an environment variable. In a normal run the variable is empty and the test is skipped.
TEST(SelfUpdateUnwritableTest, AsTheUser)
{
    const QString app = qEnvironmentVariable("BRINTLE_TEST_UNWRITABLE_APP");
    if (app.isEmpty())
        GTEST_SKIP() << "run by AnAppFolderTheUserMayNotWriteIsRefused";
    expectUnwritableAppRefused(app);
}

TEST(SelfUpdateUnwritableTest, AnAppFolderTheUserMayNotWriteIsRefused)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString app = root.filePath(QStringLiteral("brintle"));
    // Others may read and run the program, so a different user can reach it and is stopped only by
    // the missing right to write.
    writeFile(app + QStringLiteral("/bin/brintle"), "#!/bin/sh\n",
              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // QTemporaryDir makes its folder for the owner alone, and the other user could not even enter
    // it. This opens it for reading and entering, while the owner keeps the right to write.
    ASSERT_TRUE(QFile::setPermissions(root.path(), readOnly | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(app, readOnly));
    ASSERT_TRUE(QFile::setPermissions(app + QStringLiteral("/bin"), readOnly));

    if (::geteuid() != 0) {
        expectUnwritableAppRefused(app);
    } else {
        QProcess asUser;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BRINTLE_TEST_UNWRITABLE_APP"), app);
        asUser.setProcessEnvironment(environment);
        // Starts this same test program as user and group 65534, without extra groups, and limits
        // it to the one test that uses the variable.
        asUser.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                      QStringLiteral("--gtest_filter=SelfUpdateUnwritableTest.AsTheUser")});
        ASSERT_TRUE(asUser.waitForFinished(120000));
        const QByteArray out = asUser.readAllStandardOutput() + asUser.readAllStandardError();
        EXPECT_EQ(asUser.exitCode(), 0) << out.toStdString();
        // Exit code 0 is not enough: a skipped test, or a filter that matches nothing, gives it
        // too. The text proves that one test really ran and passed.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("brintle")})
        << "nothing staged";
    // Deleting an entry needs write access to its folder, so without this QTemporaryDir could not
    // clean up when the tests run as an ordinary user.
    QFile::setPermissions(app, readOnly | QFile::WriteOwner);
    QFile::setPermissions(app + QStringLiteral("/bin"), readOnly | QFile::WriteOwner);
}

} // namespace
