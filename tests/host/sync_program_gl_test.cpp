// The real program on the test display, signed in to the real sync server through its token in a
// real gnome-keyring on a private D-Bus session. With no window manager on the display, xwin does
// to the window what one would: it minimises it and shows it again (WM_STATE and the mapping),
// moves the focus to a window of its own and back, and asks the window to close
// (WM_DELETE_WINDOW). The server's request log tells what the program sent. The process's
// session bus is the private one from the start, so the whole file shares one session.
#include "platform/keychain_key_store.h"
#include "server/sync_server_harness.h"
#include "support/await_task.h"
#include "support/dbus_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

constexpr const char *kFetch = "GET /api/data 200";
constexpr const char *kPut = "PUT /api/data/{key} 200";
const std::string kEmail = "me@example.org";
const std::string kPassword = "correct horse 1";

QString xwin()
{
    return QStringLiteral(BRINTLE_BINARY_DIR "/bin/xwin");
}

// Runs xwin to its end and answers what it printed.
QString runXwin(const QStringList &arguments)
{
    QProcess run;
    run.start(xwin(), arguments);
    EXPECT_TRUE(run.waitForFinished(30000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                 << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

class SyncProgramTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_session = new test::PrivateDbusSession;
        ASSERT_TRUE(s_session->start()) << s_session->error().toStdString();
        ASSERT_TRUE(s_session->startKeyring()) << s_session->error().toStdString();
        const QProcessEnvironment env = s_session->environment();
        for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_DATA_HOME"),
                                    QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME")})
            qputenv(name.toLatin1().constData(), env.value(name).toUtf8());
        for (const char *hint : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
            qunsetenv(hint);
    }

    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server->started()) << m_server->error().toStdString();
        m_gate = std::make_unique<test::SyncGate>(m_server->baseUrl());
        test::SyncClient direct(m_server->baseUrl());
        m_token = direct.registerAccount(kEmail, kPassword);
        ASSERT_FALSE(m_token.empty());
        m_env = s_session->environment();
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        m_env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        if (qEnvironmentVariableIsSet("DISPLAY"))
            m_env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    }

    void TearDown() override
    {
        m_gate->release();
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    [[nodiscard]] QString preferencesFile() const
    {
        return m_home.filePath("data") + "/Brintle/Brintle/preferences.json";
    }

    // A data folder with the demo source and the sync account, and the account's token in the
    // keyring the program reads.
    void prepareSignedIn()
    {
        const QJsonObject demo{{"name", "Demo"}, {"type", "demo"}, {"url", ""}, {"user", ""}, {"pass", ""}};
        const QJsonObject prefs{
            {"sources", QJsonArray{QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact))}},
            {"active", "Demo"},
            {"onboarded", true},
            {"syncServer", QString::fromStdString(m_gate->url())},
            {"syncEmail", QString::fromStdString(kEmail)}};
        QDir().mkpath(QFileInfo(preferencesFile()).path());
        QFile file(preferencesFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(prefs).toJson());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        KeychainKeyStore keys;
        ASSERT_TRUE(test::awaitTask(keys.write("sync:token", QString::fromStdString(m_token))));
    }

    // Starts the program and finds its window.
    void launch(std::chrono::milliseconds closeLimit = 5000ms, std::chrono::milliseconds answerLimit = 25000ms)
    {
        QProcessEnvironment env = m_env;
        env.insert("BRINTLE_SYNC_CLOSE_LIMIT_MS", QString::number(closeLimit.count()));
        env.insert("BRINTLE_SYNC_ANSWER_LIMIT_MS", QString::number(answerLimit.count()));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(BRINTLE_BINARY_DIR "/bin/brintle"), {});
        ASSERT_TRUE(m_program.waitForStarted(30000));
        m_window = runXwin({"find", "Brintle", "60", QString::number(m_program.processId())});
        ASSERT_FALSE(m_window.isEmpty());
    }

    [[nodiscard]] bool waitForFetches(int count, int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([&] { return m_log.count(kFetch) >= count; }, timeoutMs);
    }

    // When the program's last sync run ended, as its preferences file says; 0 before the first.
    [[nodiscard]] qint64 lastRunEnd() const
    {
        QFile file(preferencesFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return QJsonDocument::fromJson(file.readAll()).object().value("syncLast").toInteger();
    }

    // A trigger while a run goes on adds no run of its own (by design), so a case waits for the
    // end of the run it caused before the next event.
    [[nodiscard]] bool waitForRunEndAfter(qint64 previous, int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([&] { return lastRunEnd() > previous; }, timeoutMs);
    }

    // Asks the window to close and waits for the program to end; the time it took.
    qint64 closeAndWait()
    {
        QElapsedTimer clock;
        clock.start();
        runXwin({"close", m_window});
        EXPECT_TRUE(m_program.waitForFinished(120000));
        return clock.elapsed();
    }

    static test::PrivateDbusSession *s_session;
    test::ServerLog m_log;
    std::unique_ptr<test::InProcessSyncServer> m_server = std::make_unique<test::InProcessSyncServer>([this] {
        syncserver::ServerOptions options;
        options.registration = syncserver::Registration::open;
        options.log = m_log.sink();
        return options;
    }());
    std::unique_ptr<test::SyncGate> m_gate;
    std::string m_token;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_program;
    QString m_window;
};

test::PrivateDbusSession *SyncProgramTest::s_session = nullptr;

TEST_F(SyncProgramTest, StartMinimiseRestoreAndCloseEachRunButAFocusChangeDoesNot)
{
    prepareSignedIn();
    launch();
    // The quiet run of the start, once: it reads, then sends this folder's sources and its active
    // one. An event while that run goes on adds no run of its own, so the case waits for its end.
    ASSERT_TRUE(waitForFetches(1)) << m_log.text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_log.count(kPut) >= 2; }, 30000)) << m_log.text();
    ASSERT_TRUE(waitForRunEndAfter(0)) << m_log.text();

    runXwin({"focus", m_window});
    QTest::qWait(500);
    QProcess decoy;
    decoy.start(xwin(), {"decoy", "1.5"});
    ASSERT_TRUE(decoy.waitForStarted());
    ASSERT_TRUE(decoy.waitForFinished(30000));
    runXwin({"focus", m_window});
    QTest::qWait(1000);
    EXPECT_EQ(m_log.count(kFetch), 1) << "the focus moved away and back\n" << m_log.text();

    const qint64 started = lastRunEnd();
    runXwin({"iconify", m_window});
    ASSERT_TRUE(waitForFetches(2)) << m_log.text();
    ASSERT_TRUE(waitForRunEndAfter(started)) << m_log.text();
    const qint64 minimised = lastRunEnd();
    runXwin({"restore", m_window});
    ASSERT_TRUE(waitForFetches(3)) << m_log.text();
    ASSERT_TRUE(waitForRunEndAfter(minimised)) << m_log.text();

    closeAndWait();
    EXPECT_EQ(m_log.count(kFetch), 4) << "closing ran once more\n" << m_log.text();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);

    QFile prefs(preferencesFile());
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QByteArray saved = prefs.readAll();
    EXPECT_TRUE(saved.contains("syncLast"));
    EXPECT_FALSE(saved.contains(QByteArray::fromStdString(m_token)));
}

TEST_F(SyncProgramTest, AStalledServerHoldsTheCloseOnlyForItsLimit)
{
    prepareSignedIn();
    m_gate->setMode(test::SyncGate::Mode::stall);
    // The client would wait 300 s for the answer, far from the close's 1.5 s whatever the
    // program's own teardown costs on a loaded machine.
    launch(1500ms, 300000ms);
    // The start's run waits on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gate->held() == 1; }, 30000));
    const qint64 took = closeAndWait();
    EXPECT_GE(took, 1300);
    EXPECT_LT(took, 90000);
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
}

TEST_F(SyncProgramTest, AFreshDataFolderStaysSignedOutAndSendsNothing)
{
    // A token in the keyring without an account in the data folder signs nothing in.
    KeychainKeyStore keys;
    ASSERT_TRUE(test::awaitTask(keys.write("sync:token", QString::fromStdString(m_token))));
    // A close that waited for a last run would take the whole minute.
    launch(60000ms);
    QTest::qWait(2000);
    runXwin({"iconify", m_window});
    runXwin({"restore", m_window});
    const qint64 took = closeAndWait();
    EXPECT_LT(took, 45000);
    EXPECT_EQ(m_gate->calls().size(), 0u);
    EXPECT_EQ(m_log.count(" /api/"), 1) << "only the test's own registration\n" << m_log.text();
    QFile prefs(preferencesFile());
    if (prefs.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(prefs.readAll().contains("sync"));
    }
}

} // namespace
