/*
 * Checks how a due reminder reaches the user, as a banner and as a channel opened from a
 * notification. The fixture joins a ReminderHost to the app state and to a window's navigator, so
 * a test acts on the reminder book or the host and then reads the window's page, depth and notice.
 * A key given to openFromNotification waits in the book until its channel has been opened or
 * proves unknown, which waiting() makes visible. Channels exist only after load(), which one test
 * calls late on purpose.
 */
#include "widgets/reminder_banner.h"

#include "services/diagnostics/nav_guard.h"
#include "services/guide/reminders.h"
#include "state/app_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class ReminderHostTest : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        m_window = std::make_unique<test::StackWindow>(states());
        m_host.setNavigator(&m_window->navigator());
        m_host.setAppState(&state());
    }
    void TearDown() override
    {
        // The window was built on the base fixture's states, so it goes before the base is torn
        // down.
        m_window.reset();
        UiLibraryFixture::TearDown();
    }

    // Needs load() first, since the shown library is dereferenced; an index out of range throws.
    MediaItemPtr channel(int index) { return state().views().shown()->live->at(static_cast<std::size_t>(index)); }

    // A reminder of `title` on `ch` starting in three minutes, raised as the banner.
    void remind(const MediaItemPtr &ch, const QString &title)
    {
        // 180 s gives the "Starts in 3 min" that the banner test expects. Calling check() directly
        // raises the banner without waiting for a timer.
        const QDateTime start = QDateTime::currentDateTime().addSecs(180);
        const auto added = test::awaitTask(state().reminderBook().add(*ch, {title, start, start.addSecs(1800), {}}));
        ASSERT_TRUE(added.added);
        state().reminderBook().check();
        ASSERT_TRUE(state().reminderBook().banner().has_value());
    }

    [[nodiscard]] std::optional<QString> waiting() { return state().reminderBook().notificationPayload(); }
    [[nodiscard]] QString opened() const
    {
        // Call only once the WatchScreen is up: the item argument is dereferenced unchecked.
        return m_window->args().value(QStringLiteral("item")).value<MediaItemPtr>()->key();
    }

    std::unique_ptr<test::StackWindow> m_window;
    ReminderHost m_host;
};

} // namespace

TEST_F(ReminderHostTest, BannerShowsTheDueReminderAndHidesAfterTheLastChange)
{
    load();
    m_host.setHideAfter(1000ms);
    const MediaItemPtr news = channel(0);
    // The tags have to come back unchanged, as plain characters of the title.
    remind(news, QStringLiteral("<b>Evening</b> News"));
    EXPECT_TRUE(m_host.shown());
    EXPECT_EQ(m_host.title(), QStringLiteral("<b>Evening</b> News"));
    EXPECT_EQ(m_host.line(), startsIn(*state().reminderBook().banner()) + QStringLiteral("  \u00B7  ") + news->name);
    EXPECT_TRUE(m_host.line().startsWith(QStringLiteral("Starts in 3 min")));

    // A change of the state starts the time again.
    QTest::qWait(600);
    state().toggleFavorite(*news);
    QElapsedTimer sinceChange;
    sinceChange.start();
    QTest::qWait(600);
    // 1200 ms after the banner came but only 600 ms after the change, so with a 1000 ms limit it
    // shows only if the change restarted the time.
    EXPECT_TRUE(m_host.shown()) << "hidden 1 s after the banner came, not after the last change";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_host.shown(); }, 5000));
    // 50 ms under the limit, as room for a timer that fires slightly early.
    EXPECT_GE(sinceChange.elapsed(), 950);
    EXPECT_FALSE(state().reminderBook().banner().has_value());
}

TEST_F(ReminderHostTest, WatchOpensTheChannelAndDismissOnlyHides)
{
    load();
    remind(channel(0), QStringLiteral("Morning Show"));
    m_host.dismiss();
    EXPECT_FALSE(m_host.shown());
    EXPECT_EQ(m_window->depth(), 1);

    remind(channel(1), QStringLiteral("Late Film"));
    ASSERT_TRUE(m_host.shown());
    m_host.watch();
    EXPECT_FALSE(m_host.shown());
    ASSERT_TRUE(m_window->pageReaches(QStringLiteral("WatchScreen")));
    EXPECT_EQ(opened(), channel(1)->key());
}

TEST_F(ReminderHostTest, ANotificationChosenBeforeTheLibraryOpensOnceItIsThere)
{
    // The generated provider's first channel.
    state().reminderBook().openFromNotification(QStringLiteral("live:1"));
    QTest::qWait(50);
    EXPECT_EQ(waiting(), QStringLiteral("live:1")) << "no channels yet: it waits";
    load();
    ASSERT_TRUE(m_window->pageReaches(QStringLiteral("WatchScreen")));
    EXPECT_EQ(opened(), QStringLiteral("live:1"));
    EXPECT_FALSE(waiting().has_value());
}

TEST_F(ReminderHostTest, AChannelTheFiltersHideOpensWithTheShownChannelsAsQueue)
{
    load();
    const MediaItemPtr hidden = channel(2);
    ASSERT_TRUE(state().editing().hideChannel(*hidden));
    ASSERT_FALSE(state().views().byKey(hidden->key()));
    state().reminderBook().openFromNotification(hidden->key());
    ASSERT_TRUE(m_window->pageReaches(QStringLiteral("WatchScreen")));
    EXPECT_EQ(opened(), hidden->key());
    EXPECT_EQ(m_window->args().value(QStringLiteral("channels")).toList().size(),
              static_cast<qsizetype>(state().views().shown()->live->size()));
    EXPECT_FALSE(waiting().has_value());
}

TEST_F(ReminderHostTest, ARefusedOpeningWaitsForTheDebounceAndOpensOnce)
{
    load();
    // The guard's clock stands still unless the test moves it, while the retry runs on real time.
    // The navigation happens at 1,000,000, the opening at 1,000,100 is refused, and a retry at
    // 1,000,800 gets through. The lambda shares ownership of the value, so the clock stays valid
    // after the test's own pointer is gone.
    auto now = std::make_shared<qint64>(1'000'000);
    NavGuard::setClock([now] { return *now; });
    NavGuard::setGap(NavGuard::kGap);
    m_host.setRetryAfter(300ms);
    // A navigation just before, such as the shell's own after its first frame.
    ASSERT_TRUE(m_window->navigator().openItem(state().views().shown()->movies->at(0)));
    ASSERT_EQ(m_window->depth(), 2);
    *now += 100;
    state().reminderBook().openFromNotification(channel(0)->key());
    QTest::qWait(100);
    EXPECT_EQ(m_window->depth(), 2);
    EXPECT_EQ(waiting(), channel(0)->key()) << "refused by the debounce, not lost";

    *now += 700;
    ASSERT_TRUE(m_window->pageReaches(QStringLiteral("WatchScreen")));
    EXPECT_EQ(opened(), channel(0)->key());
    EXPECT_FALSE(waiting().has_value());
    *now += 1000;
    // Longer than the 300 ms retry, with the guard's clock moved on as well, so a leftover retry
    // would get through and raise the depth to 4.
    QTest::qWait(500);
    EXPECT_EQ(m_window->depth(), 3) << "opened once";
}

TEST_F(ReminderHostTest, AnUnknownChannelIsDroppedOnceChannelsExist)
{
    load();
    state().reminderBook().openFromNotification(QStringLiteral("live:no-such-channel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting().has_value(); }, 5000));
    EXPECT_EQ(m_window->depth(), 1);
    EXPECT_TRUE(m_window->notice().isEmpty());
    // Called directly, the function tells the two failures apart: an unknown key, and a known
    // channel with no navigator to open it.
    EXPECT_EQ(openReminderChannel(state(), &m_window->navigator(), QStringLiteral("live:no-such-channel")),
              ReminderOpening::missing);
    EXPECT_EQ(openReminderChannel(state(), nullptr, channel(0)->key()), ReminderOpening::noStack);
}
