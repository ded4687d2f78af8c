// Reminders of AppState on a test clock: the banner, the stored list and the notifications, first
// through a notifier that records its calls, then through the desktop notifications plug-in talking
// to a notification service of the test's own on a private D-Bus session.
#include "state/app_state.h"

#include "platform/desktop_notifications.h"
#include "services/guide/local_reminder_notifier.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/test_notification_server.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Drives the reminder book of an AppState on a clock that moves when a test assigns m_now, so due
// times can be hit to the millisecond. A test adds reminders, sets m_now, then calls check() for
// the banner or showDue() for the notifications, or waits for the timers to notice. The first
// fixture stays off the bus and uses a notifier that writes its calls down. The second extends it
// with a private session and two connections; there startServer() has to come before attach(), or
// the notifier finds no service and reports itself unsupported.
constexpr qint64 kT = 1'700'000'000'000;
constexpr qint64 kMin = 60'000;

MediaItem channel(const QString &id, const QString &name = QStringLiteral("News 24"))
{
    MediaItem item;
    item.id = id;
    item.name = name;
    item.kind = MediaKind::live;
    return item;
}

Programme programme(qint64 start, const QString &title = QStringLiteral("Evening news"))
{
    return Programme{title, QDateTime::fromMSecsSinceEpoch(start, QTimeZone::utc()),
                     QDateTime::fromMSecsSinceEpoch(start + 30 * kMin, QTimeZone::utc()), std::nullopt};
}

// Records what it is asked; permission as the test sets it.
class RecordingNotifier final : public ReminderNotifier
{
public:
    struct Scheduled {
        Reminder reminder;
        qint64 at = 0;
        QString body;
    };

    bool granted = true;
    // Holds what was scheduled since the last cancelAll(). A single cancel() leaves its entry in
    // place, so a reminder found here may have been cancelled since.
    std::vector<Scheduled> scheduled;
    std::vector<int> cancelled;
    int cancelAlls = 0;

    [[nodiscard]] bool supported() const override { return true; }
    QCoro::Task<bool> ensurePermission() override { co_return granted; }
    QCoro::Task<> schedule(Reminder reminder, QDateTime at, QString body) override
    {
        scheduled.push_back({std::move(reminder), at.toMSecsSinceEpoch(), std::move(body)});
        co_return;
    }
    QCoro::Task<> cancel(int id) override
    {
        cancelled.push_back(id);
        co_return;
    }
    // Emptying the list makes the order of calls visible: what was scheduled before this call is
    // lost from the list, what comes after it stays.
    QCoro::Task<> cancelAll() override
    {
        ++cancelAlls;
        scheduled.clear();
        co_return;
    }
};

class AppStateRemindersTest : public test::AppStateFixture
{
protected:
    AppStateRemindersTest()
    {
        // The state may read it while the harness tears it down, after this object's members.
        m_harness.options().clock = [now = m_clock] { return QDateTime::fromMSecsSinceEpoch(*now, QTimeZone::utc()); };
        m_harness.options().reminderWatch = 20ms;
    }

    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
    }

    // Waits for the add to finish, so the list can be examined at once. The first value of the
    // result tells that the reminder is kept, the second that a system notification goes with it;
    // a programme already begun gives false for both.
    ReminderBook::Added add(const MediaItem &item, qint64 start)
    {
        return awaitTask(state().reminderBook().add(item, programme(start)));
    }

    // The stored list, as written.
    QStringList storedStarts()
    {
        QStringList starts;
        for (const QString &text : m_harness.prefs().getStringList("reminders").value_or(QStringList()))
            starts.append(QString::number(Reminder::fromJson(Json::parse(text.toStdString()))->at));
        return starts;
    }

    std::shared_ptr<qint64> m_clock = std::make_shared<qint64>(kT);
    // Refers into m_clock and so must stay declared after it, since members are initialised in
    // order of declaration. Assigning to it moves the time the state reads.
    qint64 &m_now = *m_clock;
};

// Two starts of one channel whose reminders share a notification id.
std::pair<qint64, qint64> startsSharingAnId(const QString &ch, qint64 from)
{
    QHash<int, qint64> seen;
    // Needs no end condition: an int has finitely many values, so some id must come back. Starts
    // grow by a second each round, so the pair returned is ascending and its two values differ.
    for (qint64 at = from;; at += 1000) {
        // Channel name and title are empty here but filled in the reminders the tests add, so the
        // search relies on an id made from channel and start alone.
        const int id = Reminder{ch, {}, {}, at}.id();
        if (const auto it = seen.constFind(id); it != seen.constEnd())
            return {it.value(), at};
        seen.insert(id, at);
    }
}

} // namespace

TEST_F(AppStateRemindersTest, AddingKeepsOneReminderPerProgrammeAndSchedulesItsNotification)
{
    const MediaItem news = channel("24");
    EXPECT_EQ(add(news, kT - 1), (ReminderBook::Added{false, false})) << "a programme that has started";
    EXPECT_EQ(add(news, kT), (ReminderBook::Added{false, false})) << "one that starts now";
    EXPECT_EQ(add(news, kT + 10 * kMin), (ReminderBook::Added{true, false})) << "no system notifier yet";
    EXPECT_EQ(add(news, kT + 10 * kMin), (ReminderBook::Added{true, false})) << "the same programme again";
    ASSERT_EQ(state().lists().reminders().size(), 1u);
    EXPECT_TRUE(state().reminderBook().has(news, programme(kT + 10 * kMin)));
    EXPECT_FALSE(state().reminderBook().has(news, programme(kT + 10 * kMin + 1)));
    EXPECT_FALSE(state().reminderBook().has(channel("25"), programme(kT + 10 * kMin)));

    auto notifier = std::make_shared<RecordingNotifier>();
    state().reminderBook().attachNotifier(notifier);
    // Attaching works asynchronously, so the test waits for the reminder stored earlier to reach
    // the notifier. One cancelAll() with one entry still listed shows that old notifications are
    // cleared first and the stored reminder is scheduled afterwards.
    ASSERT_TRUE(m_harness.waitUntil([&] { return notifier->scheduled.size() == 1; }));
    EXPECT_EQ(notifier->cancelAlls, 1);
    EXPECT_EQ(add(news, kT + 10 * kMin), (ReminderBook::Added{true, true})) << "the notifier's support";
    EXPECT_EQ(notifier->scheduled.size(), 1u) << "scheduled once";

    struct Case {
        const char *label;
        qint64 start;
        qint64 fire;
    };
    // The fire time is the start less a lead of 5 minutes, or 2 seconds from now when that moment
    // is not in the future. An hour ahead gives 60 - 5 = 55 minutes; 3 minutes ahead gives a
    // moment 2 minutes gone, hence kT + 2000; 5 minutes ahead gives kT itself, which is treated
    // the same way.
    const Case cases[] = {
        {"starts in 3 minutes: 2 s after adding", kT + 3 * kMin, kT + 2000},
        {"starts in an hour: the lead before", kT + 60 * kMin, kT + 55 * kMin},
        {"the lead moment is now: 2 s after adding", kT + 5 * kMin, kT + 2000},
    };
    for (const Case &c : cases) {
        notifier->scheduled.clear();
        EXPECT_EQ(add(channel(c.label), c.start), (ReminderBook::Added{true, true})) << c.label;
        ASSERT_EQ(notifier->scheduled.size(), 1u) << c.label;
        EXPECT_EQ(notifier->scheduled[0].at, c.fire) << c.label;
        EXPECT_EQ(notifier->scheduled[0].reminder.title, "Evening news") << c.label;
    }
    // They were added in the order 10, 3, 60 and 5 minutes ahead, so an ascending list cannot come
    // from plain appending.
    EXPECT_EQ(storedStarts(),
              (QStringList{QString::number(kT + 3 * kMin), QString::number(kT + 5 * kMin),
                           QString::number(kT + 10 * kMin), QString::number(kT + 60 * kMin)}))
        << "stored sorted by start";

    notifier->granted = false;
    EXPECT_EQ(add(channel("refused"), kT + 90 * kMin), (ReminderBook::Added{true, false}));
    EXPECT_EQ(state().lists().reminders().size(), 5u) << "kept for the banner";
}

TEST_F(AppStateRemindersTest, TheWatchRaisesEachDueReminderOnceAndDropsOldOnes)
{
    // Started 4 minutes ago at the check: raised; 5 minutes ago: too late.
    struct Case {
        const char *label;
        qint64 startedAgo;
        bool raised;
    };
    const Case cases[] = {
        {"started 5 min ago", 5 * kMin, false},
        {"started 4 min ago", 4 * kMin, true},
    };
    for (const Case &c : cases) {
        // Counted from m_now, which the case before has moved on, so the start is in the future
        // again and add() accepts it.
        const qint64 start = m_now + 60 * kMin;
        add(channel(c.label), start);
        m_now = start + c.startedAgo;
        state().reminderBook().check();
        EXPECT_EQ(state().reminderBook().banner().has_value(), c.raised) << c.label;
        if (c.raised) {
            EXPECT_EQ(state().reminderBook().banner()->ch, channel(c.label).key()) << c.label;
        }
        state().reminderBook().dismissBanner();
    }
    // The clock is still 4 minutes past the start, where a reminder not yet shown would be raised,
    // so it is the earlier raising that keeps this one down.
    state().reminderBook().check();
    EXPECT_EQ(state().reminderBook().banner(), std::nullopt) << "dismissed is not raised again";

    // The banner stays until the first check more than 60 s past the start.
    const qint64 start = m_now + 30 * kMin;
    add(channel("timed"), start);
    m_now = start - 5 * kMin; // the lead
    // Created after add(), so it counts the signals of the checks alone: one when the banner
    // rises, none for the check that leaves it up, one when it goes.
    QSignalSpy changed(&state(), &AppState::changed);
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner());
    EXPECT_EQ(changed.size(), 1);
    m_now = start + 60'000;
    state().reminderBook().check();
    EXPECT_TRUE(state().reminderBook().banner()) << "60 s after the start";
    m_now = start + 60'001;
    state().reminderBook().check();
    EXPECT_EQ(state().reminderBook().banner(), std::nullopt);
    EXPECT_EQ(changed.size(), 2);

    // 11 minutes after its start a reminder goes, from memory and from storage.
    add(channel("tomorrow"), start + 24LL * 60 * kMin);
    // The two reminders of the cases above are gone by now: they started at kT + 60 and kT + 125
    // minutes, and the clock stands just past kT + 160.
    EXPECT_EQ(storedStarts().size(), 2);
    m_now = start + 10 * kMin;
    state().reminderBook().check();
    EXPECT_EQ(state().lists().reminders().size(), 2u) << "10 minutes after its start";
    m_now = start + 11 * kMin;
    state().reminderBook().check();
    ASSERT_EQ(state().lists().reminders().size(), 1u);
    EXPECT_EQ(state().lists().reminders().front().ch, "live:tomorrow");
    EXPECT_EQ(storedStarts(), QStringList{QString::number(start + 24LL * 60 * kMin)});
}

// With starts 10 and 11 minutes ahead and the clock moved to 9, both reminders are inside the
// lead, yet a check raises just one, the earlier.
TEST_F(AppStateRemindersTest, RemovingTheBannerReminderClearsIt)
{
    const qint64 start = m_now + 10 * kMin;
    add(channel("1"), start);
    add(channel("2"), start + kMin);
    m_now = start - kMin;
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner());
    const Reminder shown = *state().reminderBook().banner();
    EXPECT_EQ(shown.ch, "live:1");

    awaitTask(state().reminderBook().remove(shown));
    EXPECT_EQ(state().reminderBook().banner(), std::nullopt);
    ASSERT_EQ(state().lists().reminders().size(), 1u);
    // Removing the shown reminder does not bring up the waiting one by itself; that takes another
    // check.
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner()) << "the next one rises at the next check";
    EXPECT_EQ(state().reminderBook().banner()->ch, "live:2");
}

TEST_F(AppStateRemindersTest, TheBodyFollowsTheClockSetting)
{
    // Built in the system's own zone because the body shows local time, so 20:30 is expected
    // wherever the test runs.
    const QDateTime start(QDate(2026, 3, 14), QTime(20, 30), QTimeZone::systemTimeZone());
    const Reminder reminder{"live:24", "News 24", "Evening news", start.toMSecsSinceEpoch()};
    m_settings->set("use24h", true);
    EXPECT_EQ(state().reminderBook().body(reminder), QString::fromUtf8("News 24  ·  starts at 20:30"));
    m_settings->set("use24h", false);
    EXPECT_EQ(state().reminderBook().body(reminder), QString::fromUtf8("News 24  ·  starts at 8:30 PM"));
    m_settings->set("reminderLead", 15);
    EXPECT_EQ(state().reminderLead(), 15);
}

TEST_F(AppStateRemindersTest, TheWatchTimerLooksOnItsOwn)
{
    // Three minutes ahead is already inside the lead, so the reminder is due without moving the
    // clock. The test calls no check(), which leaves the raising to the watch timer.
    add(channel("1"), m_now + 3 * kMin);
    state().reminderBook().startWatch();
    EXPECT_TRUE(m_harness.waitUntil([&] { return state().reminderBook().banner().has_value(); }));
}

TEST_F(AppStateRemindersTest, RemindersSharingAnIdAreRaisedEach)
{
    const auto [first, second] = startsSharingAnId("live:1", kT + 10 * kMin);
    add(channel("1"), first);
    add(channel("1"), second);
    ASSERT_EQ(state().lists().reminders().size(), 2u);
    ASSERT_EQ(state().lists().reminders().front().id(), state().lists().reminders().back().id());
    m_now = first;
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner());
    EXPECT_EQ(state().reminderBook().banner()->at, first);
    state().reminderBook().dismissBanner();
    // If raised reminders were remembered by id, the second would count as shown once the first
    // had been, and no banner would come.
    m_now = second;
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner()) << "raised by its own channel and start, not by the shared id";
    EXPECT_EQ(state().reminderBook().banner()->at, second);
}

// The notifications plug-in and AppState on one test clock, against a notification service of
// the test's own.
class AppStateNotificationsTest : public AppStateRemindersTest
{
protected:
    void SetUp() override
    {
        AppStateRemindersTest::SetUp();
        ASSERT_TRUE(m_session.start()) << m_session.error().toStdString();
        // Qt registers D-Bus connections by name for the whole process, so each test takes a fresh
        // number for its two names.
        static int counter = 0;
        const QString suffix = QString::number(++counter);
        m_clientName = "reminders-client-" + suffix;
        m_serverName = "reminders-server-" + suffix;
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_clientName));
        m_serverBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_serverName));
        ASSERT_TRUE(m_client->isConnected());
        ASSERT_TRUE(m_serverBus->isConnected());
    }

    void TearDown() override
    {
        // The plug-in's share and the service go before the connections they were built on, and
        // the connection names are given up last.
        m_plugin.reset();
        m_server.reset();
        m_client.reset();
        m_serverBus.reset();
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_serverName);
    }

    // Returns once the bus knows the service name, so that a notifier attached afterwards finds a
    // service to talk to. Call it before attach().
    test::TestNotificationServer &startServer()
    {
        m_server = std::make_unique<test::TestNotificationServer>(*m_serverBus);
        EXPECT_TRUE(m_server->start());
        EXPECT_TRUE(m_session.waitForName("org.freedesktop.Notifications"));
        return *m_server;
    }

    // The notifier as the boot makes it, attached to the state.
    void attach()
    {
        m_plugin = std::make_shared<DesktopNotifications>(*m_client, [this] { return m_now; }, 30ms);
        auto notifier = std::make_shared<LocalReminderNotifier>(
            m_plugin, [this](const QString &payload) { state().reminderBook().openFromNotification(payload); });
        EXPECT_EQ(awaitTask(notifier->init()), std::nullopt);
        state().reminderBook().attachNotifier(notifier);
    }

    // An answered call on the plug-in's connection: the service has handled all it was sent.
    void roundTrip()
    {
        // D-Bus keeps the order of messages from one sender to one receiver, so notifications sent
        // before this call have arrived when its answer comes. Without that, an empty list would
        // prove nothing.
        QDBusPendingCallWatcher call(m_client->asyncCall(
            QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "GetCapabilities")));
        bool answered = false;
        QObject::connect(&call, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    }

    // Counts from 1: waitForShown(1) gives the id of the notification at index 0. If it does not
    // come in time the expectation fails and 0 is returned, without reading past the list.
    uint waitForShown(int count)
    {
        EXPECT_TRUE(m_harness.waitUntil([&] { return m_server->shown().size() >= count; }, 5s));
        return m_server->shown().size() >= count ? m_server->shown().at(count - 1).id : 0;
    }

    // Declared before the connections and the plug-in, so it is destroyed after them.
    test::PrivateDbusSession m_session;
    QString m_clientName;
    QString m_serverName;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_serverBus;
    std::unique_ptr<test::TestNotificationServer> m_server;
    std::shared_ptr<DesktopNotifications> m_plugin;
};

TEST_F(AppStateNotificationsTest, NotificationsGoOutAtTheirTimeAndOpenTheirChannel)
{
    test::TestNotificationServer &server = startServer();
    attach();
    const MediaItem news = channel("24");
    EXPECT_EQ(add(news, kT + 20 * kMin), (ReminderBook::Added{true, true}));
    const Reminder later = state().lists().reminders().front();
    add(channel("removed"), kT + 30 * kMin);
    const Reminder removed = state().lists().reminders().back();
    roundTrip();
    EXPECT_TRUE(server.shown().isEmpty()) << "adding shows nothing";
    EXPECT_EQ(m_plugin->waitingCount(), 2);

    awaitTask(state().reminderBook().remove(removed));
    EXPECT_EQ(m_plugin->waitingCount(), 1);

    // The fire time is 20 - 5 = 15 minutes, and this is one millisecond short of it. Calling
    // showDue() directly frees the check from timer timing.
    m_now = kT + 15 * kMin - 1;
    m_plugin->showDue();
    roundTrip();
    EXPECT_TRUE(server.shown().isEmpty()) << "before the fire time";
    // No showDue() this time: the plug-in has to notice the moment by itself.
    m_now = kT + 15 * kMin;
    const uint id = waitForShown(1);
    EXPECT_EQ(server.shown().at(0).summary, "Evening news");
    EXPECT_EQ(server.shown().at(0).body, state().reminderBook().body(later));

    // Its notification was due at 25 minutes, so if it were still waiting, showDue() would bring
    // it out now.
    m_now = kT + 30 * kMin; // the removed one's time
    m_plugin->showDue();
    roundTrip();
    EXPECT_EQ(server.shown().size(), 1) << "a removed reminder never fires";

    server.invokeAction(id);
    ASSERT_TRUE(m_harness.waitUntil([&] { return state().reminderBook().notificationPayload().has_value(); }, 5s));
    EXPECT_EQ(state().reminderBook().notificationPayload(), news.key());
    EXPECT_EQ(state().reminderBook().notificationPayload().value_or(QString()), news.key());
    state().reminderBook().setNotificationPayload(std::nullopt);

    // Watches from before the removal, so the close request cannot be missed. Removing a reminder
    // whose notification is already out closes it by the id the service gave it.
    QSignalSpy closed(&server, &test::TestNotificationServer::closeReceived);
    awaitTask(state().reminderBook().remove(later));
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(server.closed(), QList<uint>{id});
}

TEST_F(AppStateNotificationsTest, AttachingSchedulesEveryStoredReminderOnce)
{
    startServer();
    // Starts 10 to 13 minutes ahead fire at 5 to 8, so the later jump to 20 makes all four due
    // together.
    for (int i = 0; i < 4; ++i)
        add(channel(QString::number(i)), kT + (10 + i) * kMin);
    m_harness.restart();
    bindSettingsAndProfiles();
    ASSERT_EQ(state().lists().reminders().size(), 4u);
    attach();
    ASSERT_TRUE(m_harness.waitUntil([&] { return m_plugin->waitingCount() == 4; }, 5s));
    state().reloadFromPrefs(); // schedules all again, replacing what waits
    roundTrip();
    ASSERT_TRUE(m_harness.waitUntil([&] { return m_plugin->waitingCount() == 4; }, 5s));
    m_now = kT + 20 * kMin;
    waitForShown(4);
    // One more round for leftovers: a reminder still waiting a second time would come out here as
    // a fifth notification.
    m_plugin->showDue();
    roundTrip();
    EXPECT_EQ(m_server->shown().size(), 4) << "each once";
}

TEST_F(AppStateNotificationsTest, RemovingOneOfTwoRemindersWithOneIdKeepsTheOther)
{
    startServer();
    attach();
    const auto [first, second] = startsSharingAnId("live:1", kT + 10 * kMin);
    ASSERT_NE(first, second);
    add(channel("1"), first);
    add(channel("1"), second);
    ASSERT_EQ(state().lists().reminders().size(), 2u);
    const Reminder gone = state().lists().reminders().front();
    const Reminder kept = state().lists().reminders().back();
    // cancel() is given nothing but the id, so cancelling one of these also hits the other.
    ASSERT_EQ(gone.id(), kept.id());

    awaitTask(state().reminderBook().remove(gone));
    ASSERT_EQ(state().lists().reminders().size(), 1u);
    EXPECT_EQ(state().lists().reminders().front().at, kept.at);
    // The one entry left must be the kept reminder, put back after the shared id was cancelled.
    ASSERT_TRUE(m_harness.waitUntil([&] { return m_plugin->waitingCount() == 1; }, 5s)) << "scheduled again";
    m_now = kept.at;
    waitForShown(1);
    EXPECT_EQ(m_server->shown().size(), 1);
}

TEST_F(AppStateNotificationsTest, WithoutAServiceTheBannerStillRises)
{
    attach(); // nobody owns the service name
    EXPECT_FALSE(state().reminderBook().notifier()->supported());
    // The reminder is kept without a notification and is already inside the lead, so the check
    // raises it with the clock still at kT.
    EXPECT_EQ(add(channel("1"), kT + 3 * kMin), (ReminderBook::Added{true, false}));
    state().reminderBook().check();
    ASSERT_TRUE(state().reminderBook().banner());
    EXPECT_EQ(state().reminderBook().banner()->ch, "live:1");
}
