// Reminder notifications against a notification service of the test's own on a private D-Bus
// session: the notifier talks to it over a real bus connection, as it would to the desktop's.
#include "platform/desktop_notifications.h"
#include "services/guide/local_reminder_notifier.h"

#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/test_notification_server.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kT = 1'700'000'000'000;
constexpr qint64 kMin = 60'000;
// Short, so that a moved test clock is noticed at once.
constexpr auto kQuickRecheck = 30ms;

class NotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.start()) << m_session.error().toStdString();
        static int counter = 0;
        const QString suffix = QString::number(++counter);
        m_clientName = "notify-client-" + suffix;
        m_serverName = "notify-server-" + suffix;
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_clientName));
        m_serverBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_serverName));
        ASSERT_TRUE(m_client->isConnected());
        ASSERT_TRUE(m_serverBus->isConnected());
    }

    void TearDown() override
    {
        m_notifier.reset();
        m_plugin.reset();
        m_server.reset();
        m_client.reset();
        m_serverBus.reset();
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_serverName);
    }

    test::TestNotificationServer &startServer(QStringList capabilities = {"actions", "body", "body-markup"})
    {
        m_server = std::make_unique<test::TestNotificationServer>(*m_serverBus, std::move(capabilities));
        EXPECT_TRUE(m_server->start());
        EXPECT_TRUE(m_session.waitForName("org.freedesktop.Notifications"));
        return *m_server;
    }

    // The app's notifier over the Linux plug-in, on the test clock; true when it came up.
    bool startNotifier(std::chrono::milliseconds recheck = kQuickRecheck)
    {
        m_plugin = std::make_shared<DesktopNotifications>(*m_client, [this] { return m_now; }, recheck);
        m_notifier =
            std::make_unique<LocalReminderNotifier>(m_plugin, [this](const QString &ch) { m_opened.append(ch); });
        EXPECT_EQ(test::awaitTask(m_notifier->init()), std::nullopt); // nothing launches the program here
        return m_notifier->supported();
    }

    // Schedules a reminder at its fire time for a 5-minute lead and answers it.
    Reminder remind(const QString &ch, const QString &title, qint64 start,
                    const QString &body = "One  ·  starts at 20:00")
    {
        Reminder reminder{ch, "One", title, start};
        test::awaitTask(m_notifier->schedule(reminder, reminderFireTime(reminder, 5, m_now), body));
        return reminder;
    }

    // One call to the service on the notifier's connection, answered. The bus keeps the order of
    // what one connection sends and of what it delivers to one connection, so by then the service
    // has handled every call the notifier made before, and the notifier every signal the service
    // sent before.
    void roundTrip()
    {
        QDBusPendingCallWatcher call(m_client->asyncCall(
            QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "GetCapabilities")));
        bool answered = false;
        QObject::connect(&call, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        ASSERT_FALSE(call.isError()) << call.error().message().toStdString();
    }

    // The service's id of the n-th notification shown, once it was.
    uint waitForShown(int count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->shown().size() >= count; }, 5000));
        return m_server->shown().size() >= count ? m_server->shown().at(count - 1).id : 0;
    }

    test::PrivateDbusSession m_session;
    QString m_clientName;
    QString m_serverName;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_serverBus;
    std::unique_ptr<test::TestNotificationServer> m_server;
    std::shared_ptr<DesktopNotifications> m_plugin;
    std::unique_ptr<LocalReminderNotifier> m_notifier;
    QStringList m_opened;
    qint64 m_now = kT;
};

} // namespace

TEST_F(NotificationsTest, ADueReminderIsShownOnceWithItsBodyEscaped)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    EXPECT_TRUE(test::awaitTask(m_notifier->ensurePermission()));

    const QString body = QString::fromUtf8("Tom & Jerry <TV>  ·  starts at 20:00");
    remind("live:src:7", "News <b>& Weather</b>", kT + 10 * kMin, body);
    m_now = kT + 5 * kMin - 1; // a re-check just before the fire time
    m_plugin->showDue();
    roundTrip();
    EXPECT_TRUE(server.shown().isEmpty()) << "shown before its time";
    EXPECT_EQ(m_plugin->waitingCount(), 1);

    m_now = kT + 5 * kMin; // the wall clock reaches the fire time
    waitForShown(1);
    const auto &shown = server.shown().at(0);
    EXPECT_EQ(shown.summary, "News <b>& Weather</b>"); // the summary is plain text for every service
    EXPECT_EQ(shown.body, QString::fromUtf8("Tom &amp; Jerry &lt;TV&gt;  ·  starts at 20:00"));
    EXPECT_EQ(shown.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(shown.app, QCoreApplication::applicationName());
    EXPECT_EQ(shown.replaces, 0u);
    EXPECT_EQ(shown.timeout, -1);

    m_now += kMin; // later re-checks find nothing more to show
    m_plugin->showDue();
    roundTrip();
    EXPECT_EQ(server.shown().size(), 1) << "shown twice";
    EXPECT_EQ(m_plugin->waitingCount(), 0);
}

TEST_F(NotificationsTest, ABodyGoesAsItIsToAServiceWithoutMarkup)
{
    test::TestNotificationServer &server = startServer({"actions", "body"});
    ASSERT_TRUE(startNotifier());
    remind("live:1", "A & B", kT + 2 * kMin, "Tom & Jerry <TV>");
    m_now += 2000;
    waitForShown(1);
    EXPECT_EQ(server.shown().at(0).body, "Tom & Jerry <TV>");
}

TEST_F(NotificationsTest, ChoosingOurNotificationDeliversItsChannel)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    remind("live:src:7", "News", kT + 2 * kMin); // set late: due 2 s from now
    m_now += 2000;
    const uint id = waitForShown(1);

    // Another program's notification, another action and a sender that does not own the
    // service name are all ignored.
    server.invokeAction(id + 100);
    server.invokeAction(id, "snooze");
    {
        const QString name = "notify-impostor";
        QDBusConnection impostor = QDBusConnection::connectToBus(m_session.address(), name);
        QDBusMessage fake = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "ActionInvoked");
        fake << id << QStringLiteral("default");
        ASSERT_TRUE(impostor.send(fake));
        // Answered only after the bus has passed the signal on.
        const QDBusMessage answer = impostor.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus("notify-impostor");
    roundTrip();
    EXPECT_TRUE(m_opened.isEmpty());

    server.invokeAction(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 5000));
    EXPECT_EQ(m_opened, QStringList{"live:src:7"});
}

TEST_F(NotificationsTest, ChoosingANotificationWithoutPayloadDoesNothing)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    remind("", "No channel", kT + 2 * kMin);
    remind("live:2", "Second", kT + 2 * kMin);
    m_now += 2000;
    const uint empty = waitForShown(1);
    const uint second = waitForShown(2);
    server.invokeAction(empty);
    server.invokeAction(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 5000));
    EXPECT_EQ(m_opened, QStringList{"live:2"});
}

TEST_F(NotificationsTest, CancellingClosesWhatIsShownAndDropsWhatWaits)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    QSignalSpy closed(&server, &test::TestNotificationServer::closeReceived);

    const Reminder shown = remind("live:1", "Shown", kT + 6 * kMin);
    const Reminder waiting = remind("live:2", "Waiting", kT + 60 * kMin);
    m_now = kT + kMin;
    const uint id = waitForShown(1);

    test::awaitTask(m_notifier->cancel(waiting.id()));
    EXPECT_EQ(m_plugin->waitingCount(), 0);
    test::awaitTask(m_notifier->cancel(shown.id()));
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(server.closed(), QList<uint>{id});

    // Neither comes back: the waiting one never shows, the closed one is no longer chosen.
    m_now = kT + 60 * kMin;
    m_plugin->showDue();
    server.invokeAction(id);
    roundTrip();
    EXPECT_EQ(server.shown().size(), 1);
    EXPECT_TRUE(m_opened.isEmpty());
    // Cancelling again asks nothing more of the service.
    test::awaitTask(m_notifier->cancel(shown.id()));
    roundTrip();
    EXPECT_EQ(server.closed().size(), 1);
}

TEST_F(NotificationsTest, CancelAllClosesEveryShownNotification)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    remind("live:1", "One", kT + 2 * kMin);
    remind("live:2", "Two", kT + 3 * kMin);
    remind("live:3", "Later", kT + 90 * kMin);
    m_now += 2000;
    const uint first = waitForShown(1);
    const uint second = waitForShown(2);

    // One the user already dismissed is not closed again.
    server.closedByUser(first);
    roundTrip();
    test::awaitTask(m_notifier->cancelAll());
    roundTrip();
    EXPECT_EQ(server.closed(), QList<uint>{second});
    EXPECT_EQ(m_plugin->waitingCount(), 0);
}

TEST_F(NotificationsTest, ACancelThatOvertakesTheServiceStillClosesTheNotification)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    // Due at once: the Notify call is still on its way when the cancel comes.
    ASSERT_TRUE(test::awaitTask(m_plugin->schedule(7, "Now", "body", "live:1", QDateTime::fromMSecsSinceEpoch(m_now))));
    test::awaitTask(m_notifier->cancel(7));
    const uint id = waitForShown(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.closed().isEmpty(); }, 5000));
    EXPECT_EQ(server.closed(), QList<uint>{id});
}

TEST_F(NotificationsTest, SchedulingAShownReminderAgainReplacesIt)
{
    test::TestNotificationServer &server = startServer();
    ASSERT_TRUE(startNotifier());
    remind("live:1", "First", kT + 2 * kMin);
    m_now += 2000;
    const uint id = waitForShown(1);
    remind("live:1", "First", kT + 2 * kMin, "New body");
    m_now += 2000;
    waitForShown(2);
    EXPECT_EQ(server.shown().at(1).replaces, id);
    EXPECT_EQ(server.shown().at(1).body, "New body");
}

TEST_F(NotificationsTest, WithoutAServiceNothingIsSupportedAndNothingFails)
{
    ASSERT_FALSE(startNotifier());
    EXPECT_FALSE(test::awaitTask(m_notifier->ensurePermission()));
    remind("live:1", "News", kT + 10 * kMin);
    test::awaitTask(m_notifier->cancel(1));
    test::awaitTask(m_notifier->cancelAll());
    EXPECT_EQ(m_plugin->waitingCount(), 0);

    // No bus at all.
    auto unconnected = std::make_shared<DesktopNotifications>(QDBusConnection(QStringLiteral("no-such-connection")));
    LocalReminderNotifier offline(unconnected, {});
    EXPECT_EQ(test::awaitTask(offline.init()), std::nullopt);
    EXPECT_FALSE(offline.supported());

    // No plug-in.
    LocalReminderNotifier none(nullptr, {});
    EXPECT_EQ(test::awaitTask(none.init()), std::nullopt);
    EXPECT_FALSE(none.supported());
    EXPECT_FALSE(test::awaitTask(none.ensurePermission()));
}

TEST_F(NotificationsTest, TheRealTimerShowsANotificationAtItsMoment)
{
    test::TestNotificationServer &server = startServer();
    auto plugin = std::make_shared<DesktopNotifications>(*m_client); // real clock, real re-check interval
    ASSERT_TRUE(test::awaitTask(plugin->initialize({})));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(test::awaitTask(plugin->schedule(1, "Past", "", "live:1", now.addSecs(-1))));
    EXPECT_FALSE(test::awaitTask(plugin->schedule(1, "Invalid", "", "live:1", QDateTime())));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::awaitTask(plugin->schedule(2, "Soon", "", "live:1", now.addMSecs(300))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.shown().isEmpty(); }, 5000));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(server.shown().at(0).summary, "Soon");
}

TEST(NoopReminderNotifierTest, DoesNothingAndGrantsNothing)
{
    NoopReminderNotifier notifier;
    EXPECT_FALSE(notifier.supported());
    EXPECT_FALSE(test::awaitTask(notifier.ensurePermission()));
    test::awaitTask(notifier.schedule(Reminder{"live:1", "One", "News", kT}, QDateTime::currentDateTime(), "body"));
    test::awaitTask(notifier.cancel(1));
    test::awaitTask(notifier.cancelAll());
}
