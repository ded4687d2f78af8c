/*
 * Checks how the shell model picks its tab and chrome, handles Back, and resumes a saved channel
 * or reports a crash after its first frame. Tests write settings, then start a model in the order
 * the QML does and read its answers. Those needing only the model use a navigator without a stack,
 * while the provider tests swap in one backed by a real window and count the pages on it. NavGuard
 * and CrashGuard hold state for the whole process, so the tests reset or redirect them.
 */
#include "screens/shell/shell.h"

#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Popups have no object parent: they are found through the items they show.
QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    // Searches depth first through the visual children, starting with the item itself, and returns
    // the first match or null.
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The guard is shared by the process, so a page opened or a gap set by an earlier test
        // could otherwise block or allow an opening here.
        NavGuard::reset();
        test::awaitTask(m_settings.init());
        m_ui.state().bindSettings(&m_settings);
    }
    void TearDown() override { NavGuard::reset(); }

    void set(const QString &key, const QVariant &value) { m_settings.set(key, value); }

    // A shell model started the way Shell.qml starts it.
    std::unique_ptr<ShellModel> started(QQuickItem *page = nullptr)
    {
        auto model = std::make_unique<ShellModel>();
        model->setSettings(&m_settings);
        model->setApp(&m_ui.state());
        model->setNavigator(&navigator());
        navigator().setRoute(RouteEnv::of(&m_settings, &m_ui.state()));
        model->setWidth(1280);
        // Comes last, since it chooses the first tab from the settings and app given above. The
        // work after the first frame runs only when a test passes a page; tests about tabs and
        // chrome leave it out.
        model->start();
        if (page)
            model->afterFirstFrame(page);
        return model;
    }

    // Where the shell opens pages; one with no stack opens none.
    virtual Navigator &navigator() { return m_navigator; }

    // Declared before the settings, which are built from its handles; members are initialised in
    // this order.
    test::UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
    Navigator m_navigator{RouteEnv{}};
};

} // namespace

TEST_F(ShellTest, StartTabFollowsTheSettings)
{
    set(QStringLiteral("startTab"), -1);
    set(QStringLiteral("lastTab"), 12);
    set(QStringLiteral("marvikTab"), true);
    set(QStringLiteral("marvikUrl"), QStringLiteral("https://127.0.0.1/home"));
    ASSERT_TRUE(m_ui.state().marvikVisible());
    // A start tab of -1 means the last one used. The saved 12 comes out as tab 8 while the Marvik
    // tab is visible, and falls back to 0 once it is switched off.
    EXPECT_EQ(started()->tab(), 8);
    set(QStringLiteral("marvikTab"), false);
    EXPECT_EQ(started()->tab(), 0);

    set(QStringLiteral("startTab"), 7);
    set(QStringLiteral("animePage"), QStringLiteral("off"));
    auto shell = started();
    EXPECT_EQ(shell->tab(), 0);
    EXPECT_FALSE(shell->isVisited(7)) << "the Anime body is never built";
    // One bit for each visited tab: 1 is bit 0, so only Home has been built.
    EXPECT_EQ(shell->visitedMask(), 1);
    set(QStringLiteral("animePage"), QStringLiteral("on"));
    EXPECT_EQ(started()->tab(), 7);
}

TEST_F(ShellTest, SelectRemembersTheTabQuietly)
{
    auto shell = started();
    // The spies are attached after the start, so they count the three selections alone.
    QSignalSpy settingsChanged(&m_settings, &SettingsState::changed);
    QSignalSpy tabChanged(shell.get(), &ShellModel::tabChanged);
    shell->select(3);
    shell->select(5);
    shell->select(3);
    EXPECT_EQ(m_settings.lastTab(), 3);
    // The last tab is stored without the changed signal, so switching tabs does not make
    // everything bound to the settings update.
    EXPECT_EQ(settingsChanged.count(), 0);
    EXPECT_EQ(tabChanged.count(), 3);
    EXPECT_EQ(shell->visited(), QVariantList({0, 3, 5}));
}

TEST_F(ShellTest, ChromeAndBack)
{
    auto shell = started();
    // 799 and 800 are the two sides of the boundary between the phone bar and the rail.
    shell->setWidth(799);
    EXPECT_EQ(shell->chromeName(), QStringLiteral("phoneNav"));
    shell->setWidth(800);
    EXPECT_EQ(shell->chromeName(), QStringLiteral("rail"));
    set(QStringLiteral("layout"), QStringLiteral("hub"));
    EXPECT_EQ(shell->chromeName(), QStringLiteral("none")) << "hub on Home";
    shell->select(1);
    EXPECT_EQ(shell->chromeName(), QStringLiteral("hubBar"));
    set(QStringLiteral("layout"), QStringLiteral("marquee"));

    // Back on Live in TV mode goes Home; on Home it passes on.
    shell->setWidth(300);
    shell->setTv(true);
    // TV mode overrides the width: at 300 the chrome is still the rail.
    EXPECT_EQ(shell->chromeName(), QStringLiteral("rail"));
    EXPECT_TRUE(shell->back());
    EXPECT_EQ(shell->tab(), 0);
    EXPECT_FALSE(shell->back());
    shell->setTv(false);
    shell->select(1);
    EXPECT_FALSE(shell->back());
}

// Opens pages on a real window's stack. A depth of 1 is the base page alone, so each opened page
// shows as one more.
class ShellWithProvider : public ShellTest
{
protected:
    Navigator &navigator() override { return m_window.navigator(); }

    test::InProcessProvider m_provider;
    test::StackWindow m_window;
};

TEST_F(ShellWithProvider, SavedChannelOpensOnceTheLibraryArrives)
{
    ASSERT_TRUE(m_provider.started());
    set(QStringLiteral("startTab"), -1);
    set(QStringLiteral("lastLiveOpen"), true);
    set(QStringLiteral("lastLive"), QStringLiteral("live:3"));
    set(QStringLiteral("watchPage"), false);
    auto shell = started(m_window.page());

    test::awaitTask(m_ui.load(m_provider));
    ASSERT_TRUE(m_ui.state().views().byKey(QStringLiteral("live:3")));
    // The shell was started before the library was loaded, so the saved key could not be resolved
    // then. The player must open by itself once the channel is known.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 20000));
    ASSERT_EQ(m_window.depth(), 2);
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    const auto item = m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->key(), QStringLiteral("live:3"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("queue")).toList().size(),
              static_cast<qsizetype>(m_ui.state().views().shown()->live->size()));

    // Later notifications open nothing more.
    NavGuard::setGap(std::chrono::milliseconds(0));
    // The gap was just set to zero, so the guard against quick repeats cannot be what stops a
    // second player: the shell itself has to remember that it already resumed.
    Q_EMIT m_ui.state().changed();
    QTest::qWait(50);
    EXPECT_EQ(m_window.depth(), 2);
}

TEST_F(ShellWithProvider, UnknownOrNotRememberedChannelsOpenNothing)
{
    test::awaitTask(m_ui.load(m_provider));
    set(QStringLiteral("lastLiveOpen"), true);
    set(QStringLiteral("lastLive"), QStringLiteral("live:nope"));
    set(QStringLiteral("startTab"), -1);
    // Kept in a variable so the model lives through the wait below; one destroyed early could open
    // nothing and would prove nothing.
    auto unknown = started(m_window.page());
    // A fixed start tab ignores the saved channel.
    set(QStringLiteral("lastLive"), QStringLiteral("live:3"));
    set(QStringLiteral("startTab"), 2);
    auto fixed = started(m_window.page());
    // Attached before the update is requested, so the frame cannot be missed. After it, a short
    // extra wait gives a wrong opening time to happen.
    QSignalSpy swapped(&m_window.view(), &QQuickWindow::frameSwapped);
    m_window.view().update();
    ASSERT_TRUE(swapped.wait(5000));
    QTest::qWait(100);
    EXPECT_EQ(m_window.depth(), 1);
}

TEST_F(ShellWithProvider, CrashDuringAPlaybackStartTurnsTheDecoderToSoftware)
{
    QTemporaryDir folder;
    CrashGuard::initIn(folder.path());
    // A start that is begun and marked but never ended leaves a record in the folder, as a crash
    // in the middle of opening a channel would.
    CrashGuard::begin(QStringLiteral("channel"));
    CrashGuard::mark(QStringLiteral("open"));
    CrashGuard::initIn(folder.path()); // the next start finds the leftover
    ASSERT_TRUE(CrashGuard::pending().has_value());
    ASSERT_TRUE(CrashGuard::pending()->duringStartup());
    // Without this the wait below could pass on a decoder that was software all along.
    ASSERT_NE(m_settings.decoder(), QStringLiteral("software"));

    auto shell = started(m_window.page());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_settings.decoder() == QStringLiteral("software"); }, 10000));
    EXPECT_FALSE(CrashGuard::pending().has_value()) << "shown at most once";
    QQuickItem *message = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            message = findShown(m_window.view().contentItem(), QStringLiteral("message"));
            return message != nullptr;
        },
        10000));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->property("text").toString().contains(QStringLiteral("software")))
        << message->property("text").toString().toStdString();
    // Points the shared guard at a folder without a record, so later tests do not inherit this
    // one's crash.
    CrashGuard::initIn(folder.filePath(QStringLiteral("gone")));
}
