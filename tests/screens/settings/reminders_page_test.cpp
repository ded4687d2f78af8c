// The reminders settings page over the real AppState, settings and profiles on a real
// preferences file, on a clock and in a time zone of the test's own: the time of each row, and
// against a notification service of the test's own on a private D-Bus session, a new lead
// moving every waiting notification, the stored lead moving none, a removed reminder's
// notification never coming, and the information tile's text with and without the service.
#include "screens/settings/reminders_page.h"

#include "platform/desktop_notifications.h"
#include "services/guide/local_reminder_notifier.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/notification_bus.h"
#include "support/state_wiring.h"
#include "support/ui_app_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

Reminder reminderAt(const QDateTime &start)
{
    return Reminder{QStringLiteral("live:24"), QStringLiteral("News 24"), QStringLiteral("Evening news"),
                    start.toMSecsSinceEpoch()};
}

} // namespace

TEST(ReminderWhen, TodayOrTheDayAndMonthThenTheUsersClock)
{
    // Two hours ahead of UTC, all year: the days and times are read there, not in UTC.
    const QTimeZone zone(2 * 3600);
    const QDateTime now(QDate(2027, 3, 2), QTime(9, 0), zone);
    struct Case {
        const char *name;
        QDateTime start;
        bool use24h;
        const char *text;
    };
    const Case cases[] = {
        {"today, 24-hour clock", QDateTime(QDate(2027, 3, 2), QTime(20, 15), zone), true, "Today 20:15"},
        {"today, 12-hour clock", QDateTime(QDate(2027, 3, 2), QTime(20, 15), zone), false, "Today 8:15 PM"},
        {"another day", QDateTime(QDate(2027, 3, 3), QTime(20, 15), zone), true, "3/3 20:15"},
        {"another day, 12-hour clock", QDateTime(QDate(2027, 3, 3), QTime(9, 5), zone), false, "3/3 9:05 AM"},
        {"no leading zeros in day and month", QDateTime(QDate(2027, 12, 1), QTime(0, 5), zone), true, "1/12 00:05"},
        {"a year on, same day and month", QDateTime(QDate(2028, 3, 2), QTime(20, 15), zone), true, "2/3 20:15"},
        {"still today in the zone though tomorrow in UTC", QDateTime(QDate(2027, 3, 2), QTime(23, 30), zone), true,
         "Today 23:30"},
        {"just after midnight is tomorrow", QDateTime(QDate(2027, 3, 3), QTime(0, 0), zone), true, "3/3 00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reminderWhen(reminderAt(c.start), now, zone, c.use24h), QString::fromUtf8(c.text)) << c.name;

    // The moment of 23:30 in the zone is 21:30 UTC of the same day; 01:30 the next day in a zone
    // five hours further east.
    const QDateTime late(QDate(2027, 3, 2), QTime(23, 30), zone);
    EXPECT_EQ(reminderWhen(reminderAt(late), now, QTimeZone(7 * 3600), true), QStringLiteral("3/3 04:30"));
}

namespace {

// The page over the state objects as the boot binds them, with the desktop notifier attached.
class RemindersPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << m_bus.error().toStdString();
        awaitTask(m_settings.init());
        m_profiles.init();
        test::wireStates(m_settings, m_profiles, &m_ui.state());
        awaitTask(m_ui.state().init());
        m_page.setClock([clock = m_clock] { return QDateTime::fromMSecsSinceEpoch(*clock, QTimeZone::utc()); });
        m_page.setZone(QTimeZone::utc());
        m_page.setSettings(&m_settings);
        m_page.setApp(&m_ui.state());
    }

    // The notifier as the boot makes it, attached to the state.
    void attach()
    {
        m_plugin = std::make_shared<DesktopNotifications>(m_bus.client(), [clock = m_clock] { return *clock; }, 30ms);
        auto notifier = std::make_shared<LocalReminderNotifier>(m_plugin, [](const QString &) {});
        EXPECT_EQ(awaitTask(notifier->init()), std::nullopt);
        m_ui.state().reminderBook().attachNotifier(notifier);
    }

    void add(const QString &id, const QString &title, qint64 start)
    {
        MediaItem channel;
        channel.id = id;
        channel.name = QStringLiteral("News ") + id;
        channel.kind = MediaKind::live;
        const Programme programme{title, QDateTime::fromMSecsSinceEpoch(start, QTimeZone::utc()),
                                  QDateTime::fromMSecsSinceEpoch(start + 30 * kMinute, QTimeZone::utc()), std::nullopt};
        EXPECT_TRUE(awaitTask(m_ui.state().reminderBook().add(channel, programme)).added) << title.toStdString();
    }

    QStringList shownTitles()
    {
        QStringList titles;
        for (const test::TestNotificationServer::Shown &shown : m_bus.server()->shown())
            titles << shown.summary;
        return titles;
    }

    // Moves the clock and lets the plug-in show what is due; answers the titles shown by then.
    QStringList at(qint64 when)
    {
        *m_clock = when;
        m_plugin->showDue();
        EXPECT_TRUE(m_bus.roundTrip());
        return shownTitles();
    }

    QStringList rowTexts()
    {
        QStringList texts;
        for (const ReminderRows::Row &row : m_page.reminders()->rows())
            texts << row.reminder.title + QStringLiteral(" | ") + row.line;
        return texts;
    }

    // 18:00 UTC on a winter evening.
    const qint64 m_t = QDateTime(QDate(2026, 12, 18), QTime(18, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    std::shared_ptr<qint64> m_clock = std::make_shared<qint64>(m_t);
    // Before the state, which holds the notifier and through it the bus's connection.
    test::NotificationBus m_bus;
    std::shared_ptr<DesktopNotifications> m_plugin;
    test::UiAppState m_ui{[clock = m_clock](AppStateOptions &options) {
        options.clock = [clock] { return QDateTime::fromMSecsSinceEpoch(*clock, QTimeZone::utc()); };
    }};
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
    ProfilesState m_profiles{m_ui.prefsHandle()};
    RemindersPageModel m_page;
    QAbstractItemModelTester m_tester{m_page.reminders()};
};

} // namespace

TEST_F(RemindersPageTest, ANewLeadMovesEveryWaitingNotificationAndTheStoredOneMovesNone)
{
    test::TestNotificationServer *server = m_bus.startServer();
    ASSERT_TRUE(server);
    attach();
    add("1", "Quiz", m_t + 30 * kMinute);
    add("2", "Match", m_t + 40 * kMinute);
    add("3", "Film", m_t + 60 * kMinute);
    EXPECT_EQ(rowTexts(),
              (QStringList{"Quiz | News 1  ·  Today 18:30", "Match | News 2  ·  Today 18:40",
                           "Film | News 3  ·  Today 19:00"}));
    EXPECT_EQ(m_page.lead(), 5);
    ASSERT_EQ(m_page.leadOptions().size(), 5);
    EXPECT_EQ(m_page.leadOptions().at(3).toMap().value("label"), "15 min before");

    awaitTask(m_page.chooseLead(15));
    EXPECT_EQ(m_settings.reminderLead(), 15);
    EXPECT_EQ(m_page.lead(), 15);
    EXPECT_EQ(m_plugin->waitingCount(), 3);
    struct Step {
        qint64 clock;
        QStringList shown;
    };
    const Step steps[] = {
        {m_t + 15 * kMinute - 1, {}},
        {m_t + 15 * kMinute, {"Quiz"}},
        {m_t + 25 * kMinute - 1, {"Quiz"}},
        {m_t + 25 * kMinute, {"Quiz", "Match"}},
        {m_t + 45 * kMinute - 1, {"Quiz", "Match"}},
        {m_t + 45 * kMinute, {"Quiz", "Match", "Film"}},
    };
    for (const Step &step : steps)
        EXPECT_EQ(at(step.clock), step.shown) << (step.clock - m_t) / 1000 << " s after the start";

    // Scheduling again would close the notifications on screen: the stored lead leaves them.
    QSignalSpy settingsChanged(&m_settings, &SettingsState::changed);
    awaitTask(m_page.chooseLead(15));
    m_page.setLead(15);
    ASSERT_TRUE(m_bus.roundTrip());
    EXPECT_TRUE(server->closed().isEmpty());
    EXPECT_EQ(settingsChanged.size(), 0);

    awaitTask(m_page.chooseLead(30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->closed().size() == 3; }, 5000))
        << "another lead schedules them all again";
}

TEST_F(RemindersPageTest, RemovingARowDropsItAndItsNotificationNeverComes)
{
    ASSERT_TRUE(m_bus.startServer());
    attach();
    add("1", "Quiz", m_t + 30 * kMinute);
    add("2", "Match", m_t + 40 * kMinute);
    add("3", "Film", m_t + 25 * kHour);
    ASSERT_EQ(m_page.reminders()->rowCount(), 3);
    EXPECT_EQ(m_page.reminders()->rows()[2].line, "News 3  ·  19/12 19:00") << "tomorrow";
    ASSERT_EQ(m_plugin->waitingCount(), 3);

    struct Case {
        const char *name;
        int row;
        int next;
        QStringList left;
    };
    const Case cases[] = {
        {"the middle one: the next moves into its place", 1, 1, {"Quiz", "Film"}},
        {"the last one: the one before", 1, 0, {"Quiz"}},
        {"out of range: nothing", 4, -1, {"Quiz"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m_page.remove(c.row), c.next) << c.name;
        QStringList titles;
        for (const Reminder &reminder : m_ui.state().lists().reminders())
            titles << reminder.title;
        EXPECT_EQ(titles, c.left) << c.name;
        EXPECT_EQ(m_page.reminders()->rowCount(), c.left.size()) << c.name;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_plugin->waitingCount() == 1; }, 5000));
    EXPECT_FALSE(m_page.empty());
    EXPECT_EQ(at(m_t + 36 * kHour), QStringList{"Quiz"}) << "the removed ones never come";

    EXPECT_EQ(m_page.remove(0), -1) << "none left";
    EXPECT_TRUE(m_page.empty());
}

TEST_F(RemindersPageTest, TheInformationTileTellsOfTheBannerWhateverTheNotifierReports)
{
    // Notifications here come only while Brintle runs, so the tile never promises more.
    const QString banner = QStringLiteral("On this device a reminder shows as a banner while Brintle is open.");
    EXPECT_EQ(m_page.infoTitle(), banner) << "before a notifier is attached";
    ASSERT_TRUE(m_bus.startServer());
    attach();
    ASSERT_TRUE(m_ui.state().reminderBook().notifier()->supported());
    EXPECT_EQ(m_page.infoTitle(), banner);
    EXPECT_EQ(m_page.infoSubtitle(),
              QStringLiteral("Phones, iPads and Macs can also send a notification when it is closed."));
}

TEST_F(RemindersPageTest, RowsFollowTheClockSettingAndTheDay)
{
    add("1", "Quiz", m_t + 2 * kHour + 15 * kMinute);
    EXPECT_EQ(m_page.reminders()->rows().at(0).line, "News 1  ·  Today 20:15");
    m_settings.set(QStringLiteral("use24h"), false);
    EXPECT_EQ(m_page.reminders()->rows().at(0).line, "News 1  ·  Today 8:15 PM");
    // Seen from the day before (the page is built again as it would be when shown then).
    *m_clock = m_t - 24 * kHour;
    m_page.setClock([clock = m_clock] { return QDateTime::fromMSecsSinceEpoch(*clock, QTimeZone::utc()); });
    EXPECT_EQ(m_page.reminders()->rows().at(0).line, "News 1  ·  18/12 8:15 PM");
}
