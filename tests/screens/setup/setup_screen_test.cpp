// The setup screen's behaviour against a real test provider and a real AppState: Connect and
// what it takes from a provider link, the loading and the load error, the demo, the connection
// test, and the two questions asked before a saved source is lost (delete, and Connect over
// another account of the same name), answered in an offscreen window.
#include "screens/setup/setup_screen.h"

#include "screens/setup/connection_test.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/popup_scene.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Gives each test a fresh SetupModel bound to the fixture's AppState. Tests drive the model as the
// screen would and then compare what it shows with what the state holds.
class SetupTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        m_setup.setApp(&state());
    }

    // Type index 0 is an Xtream account and 1 a playlist. The name is left alone, so the source is
    // saved under the model's default, "My Provider". The password is a parameter so that a test
    // can sign in with a wrong one.
    void fillXtream(const QString &password)
    {
        m_setup.setTypeIndex(0);
        m_setup.setAddress(m_provider.baseUrl());
        m_setup.setUser(m_provider.user());
        m_setup.setPassword(password);
    }

    // True as soon as no load is running, which also holds before one has begun. Callers therefore
    // await the call that adds or connects the source first.
    bool waitLoaded()
    {
        return test::AppStateHarness::waitUntil([&] { return !state().library().loading(); }, 30s);
    }

    // Clicks the named button of the open dialog once it shows.
    void answer(test::PopupScene &scene, const QString &button)
    {
        QQuickItem *item = scene.waitFor(button);
        // A failed ASSERT returns from this helper only. The calling test carries on and then
        // fails at its own await, since nobody answered the dialog.
        ASSERT_TRUE(item) << button.toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }

    SetupModel m_setup;
};

TEST_F(SetupTest, AnXtreamAccountLoadsInTheForegroundAndBecomesActive)
{
    EXPECT_EQ(m_setup.name(), "My Provider");
    // Has to be set before connecting: it keeps the sign-in unanswered, so the loading view lasts
    // until the test has seen it instead of flashing past.
    fault("auth", "hold");
    fillXtream(m_provider.pass());
    // This await ends while the sign-in is still held, so the task covers starting the load and
    // not its result. That is why the outcome is polled for separately. No dialog is expected, so
    // no caller item is passed.
    test::awaitTask(m_setup.connectSource(nullptr));
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return m_setup.loading(); }))
        << "the screen shows its loading view while the sign-in is held";
    fault("auth", "none");
    ASSERT_TRUE(waitLoaded());
    EXPECT_FALSE(m_setup.loading());
    EXPECT_EQ(m_setup.loadError(), QString());
    ASSERT_TRUE(state().hasActive());
    EXPECT_EQ(state().activeName(), "My Provider");
    EXPECT_FALSE(state().library().catalog()->live->empty());
    ASSERT_EQ(m_setup.sources()->rowCount(), 1);
    EXPECT_EQ(m_setup.sources()->data(m_setup.sources()->index(0), SavedSourcesModel::LineRole).toString(), "xtream");
}

TEST_F(SetupTest, AWrongPasswordComesBackAsTheLoadErrorWithoutThePassword)
{
    // An unusual string, so finding it in the error text could not be a coincidence.
    const QString wrong = QStringLiteral("not-the-pass-8127");
    fillXtream(wrong);
    test::awaitTask(m_setup.connectSource(nullptr));
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return !m_setup.loadError().isEmpty(); }, 30s));
    EXPECT_FALSE(m_setup.loading());
    EXPECT_FALSE(m_setup.loadError().contains(wrong)) << m_setup.loadError().toStdString();
    // The user name must stay out of the message too, since a provider link carries both in its
    // query.
    EXPECT_FALSE(m_setup.loadError().contains(m_provider.user())) << m_setup.loadError().toStdString();
    EXPECT_EQ(m_setup.sources()->rowCount(), 1) << "the source stays saved, to be tried again";
}

TEST_F(SetupTest, ConnectTakesTheFormAndAProviderLink)
{
    const QString link = test::playlistLinkOf(m_provider);
    const QString twoLines = QStringLiteral("http://127.0.0.1:1/a.m3u\nhttp://127.0.0.1:1/b.m3u");
    // The query has a user name but no password. Such a link is not split: the whole text stays as
    // the address, and the user is left empty.
    const QString noPassword = m_provider.baseUrl() + QStringLiteral("/get.php?username=") + m_provider.user();
    struct Case {
        const char *name;
        int type;
        QString nameInput, address, user, password;
        Source expected;
    };
    // For a full link under type 0, each typed input wins and each empty one is filled from the
    // link: with "typed" as the user and no password, the result is the base address, "typed" and
    // the link's password. The last case shows the trimming: "   " as a name becomes "Source", "
    // me " becomes "me", but " pw " keeps its spaces, as they may belong to the password.
    const Case cases[] = {
        {"link with a port, empty inputs",
         0,
         "Mine",
         link,
         "",
         "",
         {"Mine", SourceType::xtream, m_provider.baseUrl(), m_provider.user(), m_provider.pass()}},
        {"a typed user wins, the link's password is taken",
         0,
         "Mine",
         "  " + link + " ",
         "typed",
         "",
         {"Mine", SourceType::xtream, m_provider.baseUrl(), "typed", m_provider.pass()}},
        {"a typed password wins",
         0,
         "Mine",
         link,
         "",
         "own",
         {"Mine", SourceType::xtream, m_provider.baseUrl(), m_provider.user(), "own"}},
        {"a link without a password stays whole",
         0,
         "Mine",
         noPassword,
         "",
         "",
         {"Mine", SourceType::xtream, noPassword, "", ""}},
        {"the same link as a playlist stays whole", 1, "Mine", link, "", "", {"Mine", SourceType::m3u, link, "", ""}},
        {"two playlist lines are both kept",
         1,
         "Lists",
         twoLines,
         "left",
         "over",
         {"Lists", SourceType::m3u, twoLines, "left", "over"}},
        {"a blank name",
         0,
         "   ",
         "http://host:8080",
         " me ",
         " pw ",
         {"Source", SourceType::xtream, "http://host:8080", "me", " pw "}},
    };
    for (const Case &c : cases) {
        // A new model for each case, because taking the form can rewrite the inputs, and those
        // must not reach the next case. No app is set: reading the form does not need one.
        SetupModel setup;
        setup.setTypeIndex(c.type);
        setup.setName(c.nameInput);
        setup.setAddress(c.address);
        setup.setUser(c.user);
        setup.setPassword(c.password);
        const Source source = setup.takeForm();
        EXPECT_EQ(source.name, c.expected.name) << c.name;
        EXPECT_EQ(source.type, c.expected.type) << c.name;
        EXPECT_EQ(source.url, c.expected.url) << c.name;
        EXPECT_EQ(source.user, c.expected.user) << c.name;
        EXPECT_EQ(source.pass, c.expected.pass) << c.name;
        // Picks out the first case by the start of its name, so renaming that case means changing
        // this text as well.
        if (QString(c.name).startsWith("link with")) {
            EXPECT_EQ(setup.address(), m_provider.baseUrl()) << "the inputs show what the link gave";
            EXPECT_EQ(setup.user(), m_provider.user());
            EXPECT_EQ(setup.password(), m_provider.pass());
        }
    }
}

TEST_F(SetupTest, DemoModeActivatesTheDemoWithoutSavingIt)
{
    m_setup.tryDemo();
    // tryDemo gives no task to await. Both conditions are needed, since loading is also false
    // before the demo has started.
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return state().hasActive() && !state().library().loading(); }));
    EXPECT_EQ(state().activeName(), "Demo");
    EXPECT_EQ(state().library().active()->type, SourceType::demo);
    // The active source need not be in the saved list: the demo is active while the list and the
    // setup rows stay empty.
    EXPECT_TRUE(state().sourceBook().sources().empty());
    EXPECT_EQ(m_setup.sources()->rowCount(), 0);
}

TEST(ConnectionTestTarget, WhatTheTestChecks)
{
    struct Case {
        const char *name;
        SourceType type;
        QString address;
        // Empty when the address gives nothing to connect to.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"blanks", SourceType::xtream, "   ", std::nullopt},
        {"a playlist of blank lines", SourceType::m3u, " \n  \n ", std::nullopt},
        {"blank lines before the first address", SourceType::m3u, "\n  \nhttp://b.example/", "http://b.example/"},
        {"no scheme means http", SourceType::xtream, " host.example:8080 ", "http://host.example:8080"},
        {"https stays", SourceType::xtream, "https://host.example/x", "https://host.example/x"},
        {"a provider link tests its base", SourceType::xtream,
         "http://host.example:8080/get.php?username=u&password=p&type=m3u", "http://host.example:8080"},
        {"a playlist tests its first line", SourceType::m3u, " list.example/a.m3u \nhttp://other.example/b.m3u",
         "http://list.example/a.m3u"},
        {"a provider link as a playlist stays whole", SourceType::m3u, "http://h.example/get.php?username=u&password=p",
         "http://h.example/get.php?username=u&password=p"},
        {"no host", SourceType::xtream, "http://", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> target = connectionTestTarget(c.type, c.address);
        // Compared as optional text, so a missing target stays distinct from an empty address and
        // a mismatch prints readably.
        EXPECT_EQ(target ? std::optional<QString>(target->toString()) : std::nullopt, c.expected) << c.name;
    }
}

TEST_F(SetupTest, TestConnectionReportsTheProvidersLines)
{
    m_setup.setAddress("   ");
    EXPECT_FALSE(m_setup.testConnection(nullptr)) << "blanks: the notice, no dialog";

    // Runs the check directly, without the dialog that testConnection would open around it.
    ConnectionTest check(QUrl(m_provider.baseUrl()));
    EXPECT_EQ(check.title(), "Connection to 127.0.0.1");
    check.start();
    // Running is already true when start returns, so the wait that follows sees the end of the
    // check and cannot mistake a check not yet begun for a finished one.
    EXPECT_TRUE(check.running());
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return !check.running(); }, 30s));
    // The port is read from the provider's address, so the test does not depend on a fixed one.
    const QString port = QString::number(QUrl(m_provider.baseUrl()).port());
    EXPECT_TRUE(check.report().contains("Host: 127.0.0.1:" + port)) << check.report().toStdString();
    EXPECT_TRUE(check.report().contains("Connect 127.0.0.1: ok")) << check.report().toStdString();
    EXPECT_TRUE(check.report().contains("HTTP GET /:")) << check.report().toStdString();
}

TEST_F(SetupTest, DeletingASourceAsksFirst)
{
    test::awaitTask(state().addSource(test::playlistSourceOf("Lists", test::playlistLinkOf(m_provider))));
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(m_setup.sources()->rowCount(), 1);
    // Aborts on the first inconsistent signal from the model, so the deletion below also checks
    // that the row is announced and removed properly, beyond the final count.
    QAbstractItemModelTester tester(m_setup.sources(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    test::PopupScene scene;

    // The task stays suspended while its dialog is open, and its result tells whether the source
    // was removed: false after Cancel, true after the action button.
    QCoro::Task<bool> kept = m_setup.deleteSource(scene.caller(), 0);
    QQuickItem *title = scene.waitFor("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Remove \"Lists\"?");
    EXPECT_EQ(scene.find("message")->property("text").toString(),
              "The source and the password stored for it are removed from this device.");
    answer(scene, "cancel");
    EXPECT_FALSE(test::awaitTask(std::move(kept)));
    EXPECT_EQ(state().sourceBook().sources().size(), 1u) << "Cancel keeps the source";
    EXPECT_TRUE(state().hasActive());

    QCoro::Task<bool> removed = m_setup.deleteSource(scene.caller(), 0);
    answer(scene, "action");
    EXPECT_TRUE(test::awaitTask(std::move(removed)));
    EXPECT_TRUE(state().sourceBook().sources().empty());
    EXPECT_FALSE(state().hasActive()) << "deleting the active source empties the library";
    EXPECT_EQ(m_setup.sources()->rowCount(), 0);
}

TEST_F(SetupTest, ConnectAsksBeforeReplacingAnotherAccountOfTheSameName)
{
    test::PopupScene scene;
    fillXtream(m_provider.pass());
    test::awaitTask(m_setup.connectSource(scene.caller()));
    ASSERT_TRUE(
        test::AppStateHarness::waitUntil([&] { return state().hasActive() && !state().library().loading(); }, 30s));

    // The same account again: replaced without a question.
    test::awaitTask(m_setup.connectSource(scene.caller()), 5s);
    // The await above already ended without a click; an open question would have kept that task
    // waiting until its limit.
    EXPECT_EQ(scene.find("action"), nullptr) << "no question for the same source";
    ASSERT_TRUE(waitLoaded());

    // Another user under the same name: asked, and Cancel keeps the saved account.
    m_setup.setUser("someone-else");
    // Only the user differs now. Name, address and password are still in the form from before, so
    // the question is about the account and not about the name alone.
    QCoro::Task<> declined = m_setup.connectSource(scene.caller());
    QQuickItem *title = scene.waitFor("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Replace \"My Provider\"?");
    EXPECT_EQ(scene.find("action")->property("text").toString(), "Replace");
    answer(scene, "cancel");
    test::awaitTask(std::move(declined));
    ASSERT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(state().sourceBook().sources().front().user, m_provider.user());

    // Agreed: the new account replaces the old one.
    QCoro::Task<> agreed = m_setup.connectSource(scene.caller());
    answer(scene, "action");
    test::awaitTask(std::move(agreed));
    // Polled instead of read at once, so the test does not rely on the saved list being rewritten
    // by the time the task ends.
    ASSERT_TRUE(test::AppStateHarness::waitUntil(
        [&] { return state().sourceBook().sources().front().user == "someone-else"; }));
    // Still one entry: the new account took the old one's place and was not added beside it.
    EXPECT_EQ(state().sourceBook().sources().size(), 1u);
}

// What another part of the program would install: pairing and the account are there.
class AvailableDoors : public SetupDoors
{
public:
    [[nodiscard]] bool pairingAvailable() const override { return true; }
    [[nodiscard]] bool accountAvailable() const override { return true; }
};

// The installed doors are shared by the whole process. The model is made before they are installed
// and still shows them, so it looks them up when asked and keeps no copy from its construction.
TEST(SetupDoorsTest, PairingAndTheAccountShowOnlyWhenAvailable)
{
    SetupModel setup;
    EXPECT_FALSE(setup.pairingShown());
    EXPECT_FALSE(setup.accountShown());
    setup.setTv(true);
    EXPECT_FALSE(setup.pairingFirst()) << "nothing to focus";

    SetupDoors::install(std::make_shared<AvailableDoors>());
    EXPECT_TRUE(setup.pairingShown());
    EXPECT_TRUE(setup.accountShown());
    EXPECT_TRUE(setup.pairingFirst()) << "TV mode focuses pairing first";
    setup.setTv(false);
    EXPECT_FALSE(setup.pairingFirst());
    // Puts back the state with no doors, both to check that the entries vanish again and to leave
    // nothing behind for later tests in this process.
    SetupDoors::install(nullptr);
    EXPECT_FALSE(setup.pairingShown());
}

} // namespace
